import { describe, expect, it } from "vitest"
import { siteUrl } from "./siteLinks"

describe("product site links", () => {
  it.each([
    ["ru", "", "https://site.example/ru"],
    ["es", "faq", "https://site.example/es/faq"],
    ["en", "terms", "https://site.example/en/terms"],
    ["de", "privacy", "https://site.example/en/privacy"],
    ["", "contact", "https://site.example/en/contact"],
  ])("%s %s", (lang, page, expected) => {
    expect(siteUrl("https://site.example/", lang, page)).toBe(expected)
  })
})
