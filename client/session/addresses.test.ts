import { describe, expect, it } from 'vitest'
import { emailReturnAddress } from './returnAddress'
import { localOutboxAddress } from './localOutbox'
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

describe('outbox of the local backend', () => {
  it.each<[string, string | null]>([
    ['http://127.0.0.1:54321', 'http://127.0.0.1:54321/_local/outbox'],
    ['http://localhost:8080/', 'http://localhost:8080/_local/outbox'],
    ['http://[::1]:9000', 'http://[::1]:9000/_local/outbox'],
    ['https://abc.supabase.co', null],
    ['http://192.168.1.5:54321', null],
    ['not an address', null],
  ])('%s', (backend, outbox) => {
    expect(localOutboxAddress(backend)).toBe(outbox)
  })
})
