import { describe, expect, it } from 'vitest'
import { emailReturnAddress } from './returnAddress'
import { siteUrl } from './siteLinks'

describe('return address of e-mail links', () => {
  it.each([
    ['mobile app: the public web address', true, 'https://app.kelvoria.example'],
    ['browser or desktop: the page origin', false, 'kelvoria://app'],
  ])('%s', (_name, native, expected) => {
    expect(emailReturnAddress(native, 'https://app.kelvoria.example', 'kelvoria://app')).toBe(expected)
  })
})

describe('product site links', () => {
  it.each([
    ['ru', '', 'https://site.example/ru'],
    ['es', 'faq', 'https://site.example/es/faq'],
    ['en', 'terms', 'https://site.example/en/terms'],
    ['de', 'privacy', 'https://site.example/en/privacy'],
    ['', 'contact', 'https://site.example/en/contact'],
  ])('%s %s', (lang, page, expected) => {
    expect(siteUrl('https://site.example/', lang, page)).toBe(expected)
  })
})
