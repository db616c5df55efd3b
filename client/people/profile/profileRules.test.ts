import { describe, expect, it } from "vitest"
import { canSaveEmail, canSaveName, emailFieldError, nameFieldError, passwordFormState } from "./profileRules"
import { usageFromRow } from "./usage"

describe("e-mail field", () => {
  it.each<[string, string, boolean, boolean, boolean]>([
    // text, current, busy -> marked as error, save enabled
    ["", "me@example.com", false, false, false],
    ["me@example.com", "me@example.com", false, false, false],
    ["ME@Example.COM", "me@example.com", false, false, false], // only the letter case changed
    ["  me@example.com  ", "me@example.com", false, false, false],
    ["new@example.com", "me@example.com", false, false, true],
    [" new@example.com ", "me@example.com", false, false, true],
    ["new@example.com", "me@example.com", true, false, false], // a change is running
    ["new@example", "me@example.com", false, true, false],
    ["new @example.com", "me@example.com", false, true, false],
    ["   ", "me@example.com", false, true, false],
    ["new@example.com", "", false, false, true], // no current address known yet
  ])("%j (current %j, busy %s)", (text, current, busy, error, enabled) => {
    expect(emailFieldError(text)).toBe(error)
    expect(canSaveEmail(text, current, busy)).toBe(enabled)
  })
})

describe("display name field", () => {
  it.each<[string, string | null, boolean, boolean, boolean]>([
    // text, saved, busy -> marked as error, save enabled
    ["Abcd", null, false, true, false], // 4 characters
    ["Abcde", null, false, false, true],
    ["  Abcd  ", null, false, true, false], // trimmed first
    ["x".repeat(40), null, false, false, true],
    ["x".repeat(41), null, false, true, false],
    ["", "Alice Smith", false, false, true], // clearing the name is allowed
    ["   ", "Alice Smith", false, false, true],
    ["", null, false, false, false], // nothing to clear
    ["Alice Smith", "Alice Smith", false, false, false],
    [" Alice Smith ", "Alice Smith", false, false, false],
    ["alice smith", "Alice Smith", false, false, true], // a new letter case is a new name
    ["Bobby Brown", "Alice Smith", true, false, false], // a save is running
    ["😀😀😀😀", null, false, true, false], // four characters (eight UTF-16 units)
  ])("%j (saved %j, busy %s)", (text, saved, busy, error, enabled) => {
    expect(nameFieldError(text)).toBe(error)
    expect(canSaveName(text, saved, busy)).toBe(enabled)
  })
})

describe("password change form", () => {
  it.each<[string, string, boolean, string[], boolean, boolean, boolean]>([
    // password, repeat, busy -> problems, password marked, mismatch marked, change enabled
    ["", "", false, ["profile.pwMin8", "profile.pwTypes"], false, false, false],
    ["abcdefgh", "abcdefgh", false, ["profile.pwTypes"], true, false, false],
    ["abcdefg", "", false, ["profile.pwMin8", "profile.pwTypes"], true, false, false],
    ["abcd12!?", "abcd12!?", false, [], false, false, true],
    ["abcd12!?", "abcd12!", false, [], false, true, false],
    ["abcd12!?", "", false, [], false, false, false], // not repeated yet
    ["abcd12!?", "abcd12!?", true, [], false, false, false],
    ["αβγδεζ12", "αβγδεζ12", false, ["profile.pwTypes"], true, false, false], // Greek letters are no kind
  ])("%j / %j (busy %s)", (password, repeat, busy, problems, passwordError, mismatch, canChange) => {
    expect(passwordFormState(password, repeat, busy)).toEqual({ problems, passwordError, mismatch, canChange })
  })
})

describe("usage figures", () => {
  it.each<[Parameters<typeof usageFromRow>[0], ReturnType<typeof usageFromRow>]>([
    [null, { owned_items: 0, file_count: 0, file_bytes: 0, billable_bytes: 0 }],
    [{ owned_items: 12 }, { owned_items: 12, file_count: 0, file_bytes: 0, billable_bytes: 0 }],
    [
      { owned_items: 3, file_count: 2, file_bytes: 1536, billable_bytes: 768 },
      { owned_items: 3, file_count: 2, file_bytes: 1536, billable_bytes: 768 },
    ],
    // bigint sums may arrive as text; broken values count as nothing
    [
      { owned_items: "7", file_count: null, file_bytes: "9007199254740993", billable_bytes: "n/a" },
      { owned_items: 7, file_count: 0, file_bytes: Number("9007199254740993"), billable_bytes: 0 },
    ],
  ])("%j", (row, usage) => {
    expect(usageFromRow(row)).toEqual(usage)
  })
})
