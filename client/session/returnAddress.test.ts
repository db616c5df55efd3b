import { describe, expect, it } from "vitest"
import { emailReturnAddress } from "./returnAddress"

describe("return address of e-mail links", () => {
  it.each([
    ["mobile app: the public web address", true, "https://app.kelvoria.example"],
    ["browser or desktop: the page origin", false, "kelvoria://app"],
  ])("%s", (_name, native, expected) => {
    expect(emailReturnAddress(native, "https://app.kelvoria.example", "kelvoria://app")).toBe(expected)
  })
})
