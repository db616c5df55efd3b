import { describe, expect, it } from "vitest"
import { entriesByDay, placeTimed, stepAnchor, visibleDays, type CalendarEntry } from "./calendarGrid"

const U = Date.UTC
const iso = (ms: number) => new Date(ms).toISOString().slice(0, 10)
const entry = (key: string, start: number, end: number, allDay = false): CalendarEntry => ({
  key,
  id: key,
  title: key,
  start,
  end,
  allDay,
})

describe("visibleDays and stepAnchor", () => {
  it.each([
    // February 2027 starts on a Monday; March 2026 on a Sunday, so the grid opens in February.
    ["month", U(2027, 1, 14), "2027-02-01", "2027-03-14", 42],
    ["month", U(2026, 2, 31), "2026-02-23", "2026-04-05", 42],
    ["week", U(2026, 2, 29, 12), "2026-03-23", "2026-03-29", 7],
    ["day", U(2026, 2, 29, 12), "2026-03-29", "2026-03-29", 1],
  ] as const)("%s around %d", (display, anchor, first, last, count) => {
    const days = visibleDays(display, anchor)
    expect([iso(days[0]), iso(days[days.length - 1]), days.length]).toEqual([first, last, count])
  })

  it("steps months from the 31st without skipping one", () => {
    expect(iso(stepAnchor("month", U(2026, 0, 31), 1))).toBe("2026-02-01")
    expect(iso(stepAnchor("month", U(2026, 0, 31), -1))).toBe("2025-12-01")
  })
})

describe("entriesByDay", () => {
  const days = visibleDays("week", U(2026, 2, 25))
  it("puts an entry on every day it covers, an end at midnight not counting", () => {
    const map = entriesByDay(
      [
        entry("span", U(2026, 2, 24, 22), U(2026, 2, 26, 0)),
        entry("allday", U(2026, 2, 25), U(2026, 2, 25), true),
        entry("before", U(2026, 2, 1), U(2026, 2, 23, 1)),
        entry("after", U(2026, 3, 5), U(2026, 3, 5, 1)),
      ],
      days,
    )
    const keys = (d: number) => map.get(d)!.map((e) => e.key)
    expect(keys(U(2026, 2, 23))).toEqual(["before"])
    expect(keys(U(2026, 2, 24))).toEqual(["span"])
    expect(keys(U(2026, 2, 25))).toEqual(["allday", "span"])
    expect(keys(U(2026, 2, 26))).toEqual([])
  })
})

describe("placeTimed", () => {
  it("sets overlapping entries side by side and lets others take the full width", () => {
    const day = U(2026, 2, 25)
    const placed = placeTimed(
      [
        entry("a", day + 9 * 3600e3, day + 11 * 3600e3),
        entry("b", day + 10 * 3600e3, day + 12 * 3600e3),
        entry("c", day + 11 * 3600e3, day + 11.5 * 3600e3),
        entry("d", day + 14 * 3600e3, day + 14 * 3600e3),
      ],
      day,
    )
    expect(placed.map((p) => [p.entry.key, p.top, p.length, p.lane, p.lanes])).toEqual([
      ["a", 540, 120, 0, 2],
      ["b", 600, 120, 1, 2],
      ["c", 660, 30, 0, 2],
      // No end: drawn a quarter of an hour long.
      ["d", 840, 15, 0, 1],
    ])
  })
})
