import { describe, expect, it } from "vitest"
import { isReadOnly, levelRank } from "./levels"

describe("levelRank", () => {
  const cases = [
    { level: "owner", rank: 4 },
    { level: "editor", rank: 3 },
    { level: "commenter", rank: 2 },
    { level: "reader", rank: 1 },
    { level: "none", rank: 0 },
    { level: null, rank: 0 },
    { level: "toString", rank: 0 },
  ]
  it.each(cases)("$level", ({ level, rank }) => {
    expect(levelRank(level)).toBe(rank)
  })
})

describe("isReadOnly", () => {
  // A level not read yet must not lock the editor: only a known low level does.
  it.each([
    { level: "reader", readOnly: true },
    { level: "commenter", readOnly: true },
    { level: "editor", readOnly: false },
    { level: "owner", readOnly: false },
    { level: null, readOnly: false },
  ])("$level", ({ level, readOnly }) => {
    expect(isReadOnly(level)).toBe(readOnly)
  })
})
