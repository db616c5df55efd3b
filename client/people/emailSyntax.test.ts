import { describe, expect, it } from "vitest"
import { isValidEmail } from "./emailSyntax"
import { errorTextWithoutCode, withoutErrorCode } from "./errorText"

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

describe("withoutErrorCode", () => {
  it.each<[string, string]>([
    ["NAME_TAKEN: this name is already taken", "this name is already taken"],
    ["NOT_APPROVED:the account is waiting", "the account is waiting"],
    ["LIMIT_REACHED:   \tat most 10 sender addresses", "at most 10 sender addresses"],
    ["A: one capital letter is a code too", "one capital letter is a code too"],
    // only a leading code, only once
    ["INVALID_EMAIL: INVALID_EMAIL: twice", "INVALID_EMAIL: twice"],
    ["the server said NAME_TAKEN: x", "the server said NAME_TAKEN: x"],
    // not a code: lower case, digits, spaces, no colon
    ["Error: something failed", "Error: something failed"],
    ["HTTP2: closed", "HTTP2: closed"],
    ["NAME TAKEN: x", "NAME TAKEN: x"],
    ["NAME_TAKEN this name", "NAME_TAKEN this name"],
    ["A user with this email address has already been registered", "A user with this email address has already been registered"],
    // nothing after the code: keep the code rather than show an empty notice
    ["NAME_TAKEN:", "NAME_TAKEN:"],
    ["NAME_TAKEN:  ", "NAME_TAKEN:  "],
  ])("%j", (message, shown) => {
    expect(withoutErrorCode(message)).toBe(shown)
  })

  it.each<[unknown, string]>([
    [{ message: "ADDRESS_TAKEN: this address is registered by another account", code: "23505" }, "this address is registered by another account"],
    [new Error("FORBIDDEN: administrators only"), "administrators only"],
    ["NOT_FOUND: no such address", "no such address"],
  ])("takes the message of %j", (error, shown) => {
    expect(errorTextWithoutCode(error)).toBe(shown)
  })
})
