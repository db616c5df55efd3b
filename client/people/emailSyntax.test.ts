import { describe, expect, it } from "vitest"
import { isValidEmail } from "./emailSyntax"

describe("isValidEmail", () => {
  it.each<[string, boolean]>([
    ["user@example.com", true],
    ["first.last+tag@mail.example.org", true],
    ["a@b.c", true],
    ["a@b.c.d", true],
    ["  user@example.com \t", true], // spaces around are ignored
    ["пользователь@пример.рф", true],
    ["", false],
    ["   ", false],
    ["user@example", false], // no dot after the "@"
    ["user.name@example", false], // a dot before the "@" does not count
    ["user@example.", false],
    ["user@.com", false],
    ["@example.com", false],
    ["user@@example.com", false],
    ["us@er@example.com", false],
    ["user name@example.com", false],
    ["user@exa mple.com", false],
    ["user@example .com", false],
    ["user@example.com\nother", false],
    ["user\u00a0@example.com", false],
  ])("%j -> %s", (text, valid) => {
    expect(isValidEmail(text)).toBe(valid)
  })
})
