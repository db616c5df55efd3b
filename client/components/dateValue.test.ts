import { describe, expect, it } from "vitest"
import { formatDateOnly, parseDateValue } from "./dateValue"

describe("parseDateValue", () => {
  const local = (y: number, m: number, d: number) => new Date(y, m - 1, d).getTime()
  const cases: [string, string | null | undefined, number | null][] = [
    ["missing", undefined, null],
    ["null", null, null],
    ["empty", "", null],
    ["blank", "  ", null],
    ["date only is a local day", "2026-07-21", local(2026, 7, 21)],
    ["impossible day", "2026-02-31", null],
    ["instant", "2026-07-21T10:30:00Z", Date.UTC(2026, 6, 21, 10, 30)],
    ["instant with offset", "2026-07-21T10:30:00+03:00", Date.UTC(2026, 6, 21, 7, 30)],
    ["garbage", "tomorrow", null],
  ]
  it.each(cases)("%s", (_n, input, expected) => {
    const v = parseDateValue(input)
    expect(v === null ? null : v.getTime()).toBe(expected)
  })
})

describe("formatDateOnly", () => {
  const cases: [string, Date | null | undefined, string][] = [
    ["missing", undefined, ""],
    ["null", null, ""],
    ["invalid date", new Date("nope"), ""],
    ["local day", new Date(2026, 6, 21, 23, 59), "2026-07-21"],
    ["early year is padded", new Date(2026, 0, 5), "2026-01-05"],
  ]
  it.each(cases)("%s", (_n, input, expected) => {
    expect(formatDateOnly(input)).toBe(expected)
  })

  it("round-trips a stored day", () => {
    expect(formatDateOnly(parseDateValue("1999-12-31"))).toBe("1999-12-31")
  })
})
