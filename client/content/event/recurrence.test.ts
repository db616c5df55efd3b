import { describe, expect, it } from "vitest"
import {
  buildRrule,
  cutRuleBefore,
  describeRecurrence,
  expandOccurrences,
  isFirstOccurrence,
  parseRrule,
  type EventDetails,
  type EventException,
  type EventRow,
  type RecurrenceForm,
} from "./recurrence"

function ev(id: string, d: Partial<EventDetails>, title = id): EventRow {
  return {
    id,
    title,
    created_at: "2026-01-01T00:00:00Z",
    my_level: "owner",
    is_orphan: true,
    rel_kind: null,
    rel_dir: null,
    event_details: {
      starts_at: null,
      ends_at: null,
      location_text: null,
      is_all_day: false,
      timezone: null,
      rrule: null,
      ...d,
    },
  }
}

const starts = (occ: { event_details: EventDetails | null }[]) => occ.map((o) => o.event_details!.starts_at)

function exc(itemId: string, originalStart: string, x: Partial<EventException> = {}): EventException {
  return {
    itemId,
    originalStart,
    cancelled: false,
    startsAt: null,
    endsAt: null,
    title: null,
    locationText: null,
    ...x,
  }
}

describe("buildRrule and parseRrule", () => {
  const cases: [string, RecurrenceForm, string | null, string][] = [
    ["no repeat", { freq: "none", interval: 3, until: "" }, null, "UTC"],
    ["weekly, forever", { freq: "weekly", interval: 1, until: "" }, "FREQ=WEEKLY;INTERVAL=1", "UTC"],
    ["every 2 days", { freq: "daily", interval: 2, until: "" }, "FREQ=DAILY;INTERVAL=2", "UTC"],
    [
      "until 31 January at UTC+3",
      { freq: "monthly", interval: 1, until: "2027-01-31" },
      "FREQ=MONTHLY;INTERVAL=1;UNTIL=20270131T205959Z",
      "Europe/Moscow",
    ],
    [
      "until a date in New York summer",
      { freq: "yearly", interval: 1, until: "2026-07-04" },
      "FREQ=YEARLY;INTERVAL=1;UNTIL=20260705T035959Z",
      "America/New_York",
    ],
  ]
  it.each(cases)("%s", (_label, form, rule, zone) => {
    expect(buildRrule(form, zone)).toBe(rule)
    const back = parseRrule(rule, zone)
    expect(back).toEqual(form.freq === "none" ? { freq: "none", interval: 1, until: "" } : form)
  })

  it("writes an interval below 1 as 1", () => {
    expect(buildRrule({ freq: "daily", interval: 0, until: "" })).toBe("FREQ=DAILY;INTERVAL=1")
  })

  it.each([
    ["FREQ=WEEKLY;BYDAY=MO,WE;COUNT=4", { freq: "weekly", interval: 1, until: "" }],
    ["FREQ=SOMETIMES", { freq: "none", interval: 1, until: "" }],
    ["garbage", { freq: "none", interval: 1, until: "" }],
    ["INTERVAL=2", { freq: "none", interval: 1, until: "" }],
    ["FREQ=DAILY;BYDAY=XX", { freq: "none", interval: 1, until: "" }],
    ["", { freq: "none", interval: 1, until: "" }],
  ])("reads %j as the form sees it", (rule, form) => {
    expect(parseRrule(rule, "UTC")).toEqual(form)
  })
})

describe("describeRecurrence", () => {
  const t = (key: string, v?: Record<string, unknown>) => `${key}(${v ? JSON.stringify(v) : ""})`
  it("names the frequency with its count and the until date in day order", () => {
    expect(describeRecurrence({ freq: "none", interval: 1, until: "" }, t)).toBe("")
    expect(describeRecurrence({ freq: "weekly", interval: 2, until: "2027-01-31" }, t)).toBe(
      'misc.recurrence.everyWeek({"count":2})misc.recurrence.until({"date":"31.01.2027"})',
    )
  })
})

describe("cutRuleBefore", () => {
  it.each([
    // Splitting at the third occurrence of a Madrid series: one second before its wall time, as UTC digits.
    [
      { rrule: "FREQ=WEEKLY;INTERVAL=1", timezone: "Europe/Madrid", is_all_day: false },
      "2026-03-16T08:00:00.000Z",
      "FREQ=WEEKLY;INTERVAL=1;UNTIL=20260316T085959Z",
    ],
    [
      { rrule: "FREQ=DAILY;UNTIL=20270101T000000Z;INTERVAL=1", timezone: null, is_all_day: false },
      "2026-05-01T10:00:00.000Z",
      "FREQ=DAILY;UNTIL=20260501T095959Z;INTERVAL=1",
    ],
    // All-day series ignore their zone; COUNT cannot stand beside UNTIL.
    [
      { rrule: "FREQ=MONTHLY;COUNT=10", timezone: "Asia/Tokyo", is_all_day: true },
      "2026-04-01T00:00:00.000Z",
      "FREQ=MONTHLY;UNTIL=20260331T235959Z",
    ],
  ])("%j at %s", (series, at, rule) => {
    expect(cutRuleBefore(series, at)).toBe(rule)
  })
})

describe("expandOccurrences", () => {
  const year = ["2026-01-01T00:00:00Z", "2026-12-31T23:59:59Z"] as const

  it.each([
    // A daily 09:00 series keeps its local hour across both changes in its zone...
    [
      "Madrid spring",
      { starts_at: "2026-03-28T08:00:00Z", timezone: "Europe/Madrid", rrule: "FREQ=DAILY;COUNT=3" },
      ["2026-03-28T08:00:00.000Z", "2026-03-29T07:00:00.000Z", "2026-03-30T07:00:00.000Z"],
    ],
    [
      "Madrid autumn",
      { starts_at: "2026-10-24T07:00:00Z", timezone: "Europe/Madrid", rrule: "FREQ=DAILY;COUNT=3" },
      ["2026-10-24T07:00:00.000Z", "2026-10-25T08:00:00.000Z", "2026-10-26T08:00:00.000Z"],
    ],
    [
      "New York spring",
      { starts_at: "2026-03-07T14:00:00Z", timezone: "America/New_York", rrule: "FREQ=DAILY;COUNT=2" },
      ["2026-03-07T14:00:00.000Z", "2026-03-08T13:00:00.000Z"],
    ],
    [
      "New York autumn",
      { starts_at: "2026-10-31T13:00:00Z", timezone: "America/New_York", rrule: "FREQ=DAILY;COUNT=2" },
      ["2026-10-31T13:00:00.000Z", "2026-11-01T14:00:00.000Z"],
    ],
    [
      "Moscow has no change",
      { starts_at: "2026-03-28T06:00:00Z", timezone: "Europe/Moscow", rrule: "FREQ=DAILY;COUNT=3" },
      ["2026-03-28T06:00:00.000Z", "2026-03-29T06:00:00.000Z", "2026-03-30T06:00:00.000Z"],
    ],
    // ...while without a zone it keeps its UTC hour.
    [
      "no zone",
      { starts_at: "2026-03-28T08:00:00Z", rrule: "FREQ=DAILY;COUNT=3" },
      ["2026-03-28T08:00:00.000Z", "2026-03-29T08:00:00.000Z", "2026-03-30T08:00:00.000Z"],
    ],
    [
      "all-day across a change ignores the zone",
      { starts_at: "2026-03-27T23:00:00Z", timezone: "Europe/Madrid", is_all_day: true, rrule: "FREQ=DAILY;COUNT=3" },
      ["2026-03-27T23:00:00.000Z", "2026-03-28T23:00:00.000Z", "2026-03-29T23:00:00.000Z"],
    ],
    [
      "monthly on the 31st skips shorter months",
      { starts_at: "2026-01-31T10:00:00Z", timezone: "UTC", rrule: "FREQ=MONTHLY;COUNT=4" },
      ["2026-01-31T10:00:00.000Z", "2026-03-31T10:00:00.000Z", "2026-05-31T10:00:00.000Z", "2026-07-31T10:00:00.000Z"],
    ],
    [
      "UNTIL includes its last date",
      { starts_at: "2026-06-01T10:00:00Z", rrule: "FREQ=WEEKLY;INTERVAL=2;UNTIL=20260629T100000Z" },
      ["2026-06-01T10:00:00.000Z", "2026-06-15T10:00:00.000Z", "2026-06-29T10:00:00.000Z"],
    ],
  ])("%s", (_label, details, expected) => {
    expect(starts(expandOccurrences([ev("a", details)], ...year))).toEqual(expected)
  })

  it("finds 29 February only in leap years", () => {
    const e = ev("leap", { starts_at: "2024-02-29T12:00:00Z", timezone: "Europe/Madrid", rrule: "FREQ=YEARLY" })
    expect(starts(expandOccurrences([e], "2024-01-01T00:00:00Z", "2033-01-01T00:00:00Z"))).toEqual([
      "2024-02-29T12:00:00.000Z",
      "2028-02-29T12:00:00.000Z",
      "2032-02-29T12:00:00.000Z",
    ])
  })

  it("counts COUNT from the series' start, not the window's", () => {
    const e = ev("c", { starts_at: "2026-01-01T09:00:00Z", rrule: "FREQ=DAILY;COUNT=5" })
    expect(starts(expandOccurrences([e], "2026-01-04T00:00:00Z", "2026-02-01T00:00:00Z"))).toEqual([
      "2026-01-04T09:00:00.000Z",
      "2026-01-05T09:00:00.000Z",
    ])
  })

  it("keeps at most the cap of dates per series", () => {
    const e = ev("d", { starts_at: "2026-01-01T09:00:00Z", rrule: "FREQ=HOURLY" })
    expect(expandOccurrences([e], ...year)).toHaveLength(366)
    expect(expandOccurrences([e], ...year, { capPerEvent: 10 })).toHaveLength(10)
  })

  it("applies exceptions on the first and last occurrence", () => {
    const e = ev("w", {
      starts_at: "2026-03-02T08:00:00Z",
      ends_at: "2026-03-02T09:00:00Z",
      timezone: "Europe/Madrid",
      rrule: "FREQ=WEEKLY;COUNT=3",
      location_text: "Room",
    })
    const exceptions = [
      exc("w", "2026-03-02T08:00:00+00:00", { cancelled: true }),
      exc("w", "2026-03-16T08:00:00.000Z", { startsAt: "2026-03-17T15:00:00Z", title: "Moved", locationText: "Hall" }),
      exc("other", "2026-03-09T08:00:00Z", { cancelled: true }),
    ]
    const shown = expandOccurrences([e], ...year, { exceptions })
    expect(shown.map((o) => [o.occKey, o.event_details!.starts_at, o.event_details!.ends_at, o.title])).toEqual([
      ["w#2026-03-09T08:00:00.000Z", "2026-03-09T08:00:00.000Z", "2026-03-09T09:00:00.000Z", "w"],
      // Moved without a new end: no end; the key keeps the original start.
      ["w#2026-03-16T08:00:00.000Z", "2026-03-17T15:00:00Z", null, "Moved"],
    ])
    expect(shown[1].event_details!.location_text).toBe("Hall")
    const all = expandOccurrences([e], ...year, { exceptions, withCancelled: true })
    expect(all.map((o) => o.cancelled)).toEqual([true, false, false])
  })

  it("shows a date moved into the window from outside it, and only real dates of the rule", () => {
    // Weekly on Mondays at 10:00 Madrid; the window is Tuesday 23 March 2027 in Tokyo.
    const e = ev("m", {
      starts_at: "2027-03-15T09:00:00Z",
      ends_at: "2027-03-15T10:00:00Z",
      timezone: "Europe/Madrid",
      rrule: "FREQ=WEEKLY;INTERVAL=1",
    })
    const day: [string, string] = ["2027-03-22T15:00:00Z", "2027-03-23T14:59:59.999Z"]
    const cases: { name: string; x: Partial<EventException> & { originalStart: string }; keys: string[] }[] = [
      {
        name: "moved from the Monday before",
        x: { originalStart: "2027-03-22T09:00:00Z", startsAt: "2027-03-23T11:00:00Z", endsAt: "2027-03-23T12:00:00Z" },
        keys: ["m#2027-03-22T09:00:00.000Z"],
      },
      {
        name: "moved back from the Monday after, no end",
        x: { originalStart: "2027-03-29T08:00:00Z", startsAt: "2027-03-23T01:00:00Z" },
        keys: ["m#2027-03-29T08:00:00.000Z"],
      },
      {
        name: "spanning into the window",
        x: { originalStart: "2027-03-22T09:00:00Z", startsAt: "2027-03-22T14:00:00Z", endsAt: "2027-03-22T16:00:00Z" },
        keys: ["m#2027-03-22T09:00:00.000Z"],
      },
      {
        name: "moved but still outside",
        x: { originalStart: "2027-03-22T09:00:00Z", startsAt: "2027-03-22T10:00:00Z", endsAt: "2027-03-22T11:00:00Z" },
        keys: [],
      },
      {
        name: "moved in but cancelled",
        x: { originalStart: "2027-03-22T09:00:00Z", startsAt: "2027-03-23T11:00:00Z", cancelled: true },
        keys: [],
      },
      {
        name: "not a date of the rule",
        x: { originalStart: "2027-03-24T09:00:00Z", startsAt: "2027-03-23T11:00:00Z" },
        keys: [],
      },
    ]
    for (const c of cases) {
      const { originalStart, ...rest } = c.x
      const shown = expandOccurrences([e], ...day, { exceptions: [exc("m", originalStart, rest)] })
      expect(
        shown.map((o) => o.occKey),
        c.name,
      ).toEqual(c.keys)
    }
    const cancelled = { originalStart: "2027-03-22T09:00:00Z", startsAt: "2027-03-23T11:00:00Z", cancelled: true }
    const { originalStart, ...rest } = cancelled
    const withCancelled = expandOccurrences([e], ...day, {
      exceptions: [exc("m", originalStart, rest)],
      withCancelled: true,
    })
    expect(withCancelled.map((o) => [o.occKey, o.cancelled])).toEqual([["m#2027-03-22T09:00:00.000Z", true]])
  })

  it("lists single events overlapping the window and unreadable rules once", () => {
    const events = [
      ev("before", { starts_at: "2025-12-30T10:00:00Z", ends_at: "2026-01-01T10:00:00Z" }),
      ev("gone", { starts_at: "2025-12-30T10:00:00Z" }),
      ev("bad", { starts_at: "2020-01-01T10:00:00Z", rrule: "FREQ=SOMETIMES" }),
      ev("nostart", { rrule: "FREQ=DAILY" }),
      { ...ev("nodetails", {}), event_details: null },
    ]
    const shown = expandOccurrences(events, ...year)
    expect(shown.map((o) => [o.occKey, o.recurring])).toEqual([
      ["before", false],
      ["bad", false],
    ])
  })

  it("tells the first occurrence of a series", () => {
    const e = ev("f", { starts_at: "2026-03-02T08:00:00Z", rrule: "FREQ=WEEKLY;COUNT=2" })
    const [first, second] = expandOccurrences([e], ...year)
    expect(isFirstOccurrence(first, "2026-03-02T08:00:00+00:00")).toBe(true)
    expect(isFirstOccurrence(second, "2026-03-02T08:00:00+00:00")).toBe(false)
  })

  it("a split on the first occurrence leaves the old series nothing", () => {
    const e = ev("s", { starts_at: "2026-03-02T08:00:00Z", timezone: "Europe/Madrid", rrule: "FREQ=WEEKLY" })
    const cut = {
      ...e,
      event_details: { ...e.event_details!, rrule: cutRuleBefore(e.event_details!, "2026-03-02T08:00:00Z") },
    }
    expect(expandOccurrences([cut], ...year)).toEqual([])
    const atThird = {
      ...e,
      event_details: { ...e.event_details!, rrule: cutRuleBefore(e.event_details!, "2026-03-16T08:00:00Z") },
    }
    expect(starts(expandOccurrences([atThird], ...year))).toEqual([
      "2026-03-02T08:00:00.000Z",
      "2026-03-09T08:00:00.000Z",
    ])
  })
})
