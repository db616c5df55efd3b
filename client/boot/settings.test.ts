import { describe, expect, it } from "vitest"
import { missingSettings } from "./settings"

describe("settings the client cannot start without", () => {
  it.each<[string, Record<string, string>, string[]]>([
    ["a key that is set", { VITE_PUBLISHABLE_KEY: "sb_publishable_x" }, []],
    ["an empty key", { VITE_PUBLISHABLE_KEY: "" }, ["VITE_PUBLISHABLE_KEY"]],
    ["a key of blanks", { VITE_PUBLISHABLE_KEY: "  " }, ["VITE_PUBLISHABLE_KEY"]],
    ["several, in order", { A: "", B: "b", C: "" }, ["A", "C"]],
  ])("%s", (_name, values, missing) => {
    expect(missingSettings(values)).toEqual(missing)
  })
})
