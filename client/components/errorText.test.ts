import { beforeAll, describe, expect, it } from "vitest"
import { changeLanguage } from "../i18n"
import { errorMessage, errorTextWithoutCode, isStaleVersion, userErrorText, withoutErrorCode } from "./errorText"

const STALE_TEXT = "Couldn’t save: this item was changed somewhere else. Refresh the page and try again."

beforeAll(() => changeLanguage("en"))

describe("error texts", () => {
  const cases: { name: string; e: unknown; message: string; stale: boolean; user: string }[] = [
    {
      name: "backend error object",
      e: { message: "permission denied", code: "42501" },
      message: "permission denied",
      stale: false,
      user: "permission denied",
    },
    { name: "Error instance", e: new Error("boom"), message: "boom", stale: false, user: "boom" },
    { name: "plain text", e: "offline", message: "offline", stale: false, user: "offline" },
    {
      name: "message that is not text",
      e: { message: 42 },
      message: "[object Object]",
      stale: false,
      user: "[object Object]",
    },
    { name: "null", e: null, message: "null", stale: false, user: "null" },
    {
      name: "marker in capitals",
      e: { message: "STALE_VERSION: expected 3, have 4" },
      message: "STALE_VERSION: expected 3, have 4",
      stale: true,
      user: STALE_TEXT,
    },
    {
      name: "marker in lower case",
      e: new Error("update failed: stale_version"),
      message: "update failed: stale_version",
      stale: true,
      user: STALE_TEXT,
    },
    {
      name: "marker in mixed case as text",
      e: "Stale_Version",
      message: "Stale_Version",
      stale: true,
      user: STALE_TEXT,
    },
    {
      name: "words without the marker",
      e: { message: "stale version" },
      message: "stale version",
      stale: false,
      user: "stale version",
    },
  ]
  it.each(cases)("$name", ({ e, message, stale, user }) => {
    expect(errorMessage(e)).toBe(message)
    expect(isStaleVersion(e)).toBe(stale)
    expect(userErrorText(e)).toBe(user)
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
    [
      "A user with this email address has already been registered",
      "A user with this email address has already been registered",
    ],
    // nothing after the code: keep the code rather than show an empty notice
    ["NAME_TAKEN:", "NAME_TAKEN:"],
    ["NAME_TAKEN:  ", "NAME_TAKEN:  "],
  ])("%j", (message, shown) => {
    expect(withoutErrorCode(message)).toBe(shown)
  })

  it.each<[unknown, string]>([
    [
      { message: "ADDRESS_TAKEN: this address is registered by another account", code: "23505" },
      "this address is registered by another account",
    ],
    [new Error("FORBIDDEN: administrators only"), "administrators only"],
    ["NOT_FOUND: no such address", "no such address"],
  ])("takes the message of %j", (error, shown) => {
    expect(errorTextWithoutCode(error)).toBe(shown)
  })
})
