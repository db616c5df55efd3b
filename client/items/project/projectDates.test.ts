import { describe, expect, it } from "vitest"
import { dayDate, dayText, rangeText, withEnd, withStart, type DateRange } from "./projectDates"

const r = (start: string | null, end: string | null): DateRange => ({ start, end })

describe("withStart and withEnd", () => {
  it.each([
    [
      "a start after the end moves the end to it",
      r("2027-01-01", "2027-01-10"),
      "2027-02-01",
      r("2027-02-01", "2027-02-01"),
    ],
    ["a start with no end sets the end too", r(null, null), "2027-02-01", r("2027-02-01", "2027-02-01")],
    ["a start before the end keeps the end", r(null, "2027-01-10"), "2027-01-05", r("2027-01-05", "2027-01-10")],
    ["clearing the start keeps the end", r("2027-01-01", "2027-01-10"), null, r(null, "2027-01-10")],
  ])("%s", (_, before, start, after) => {
    expect(withStart(before, start)).toEqual(after)
  })

  it("an end change keeps the start, and clearing it leaves only the start", () => {
    expect(withEnd(r("2027-01-01", null), "2027-03-01")).toEqual(r("2027-01-01", "2027-03-01"))
    expect(withEnd(r("2027-01-01", "2027-03-01"), null)).toEqual(r("2027-01-01", null))
  })
})

describe("day texts", () => {
  it("a local date is stored as its own calendar day, whatever the hour", () => {
    expect(dayText(new Date(2027, 0, 5, 23, 59))).toBe("2027-01-05")
    expect(dayText(new Date(2027, 11, 31, 0, 0))).toBe("2027-12-31")
    expect(dayText(null)).toBeNull()
    expect(dayText(new Date(Number.NaN))).toBeNull()
  })

  it("a stored day reads back as that local day; anything else as none", () => {
    const d = dayDate("2027-03-09")!
    expect([d.getFullYear(), d.getMonth(), d.getDate(), d.getHours()]).toEqual([2027, 2, 9, 0])
    for (const bad of [null, undefined, "", "2027-3-9", "infinity"]) expect(dayDate(bad)).toBeNull()
  })
})

describe("rangeText", () => {
  const fmt = (d: Date) => dayText(d)!
  it.each([
    [r("2027-01-01", "2027-02-01"), { key: "ui.tree.rangeBoth", values: { start: "2027-01-01", end: "2027-02-01" } }],
    [r("2027-01-01", null), { key: "ui.tree.rangeFrom", values: { start: "2027-01-01" } }],
    [r(null, "2027-02-01"), { key: "ui.tree.rangeTo", values: { end: "2027-02-01" } }],
    [r(null, null), null],
  ])("%j", (range, text) => {
    expect(rangeText(range, fmt)).toEqual(text)
  })
})
