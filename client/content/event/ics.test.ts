import { describe, expect, it } from "vitest"
import { exportCalendar, importProblem, parseCalendar } from "./ics"
import { expandOccurrences, type EventDetails, type EventException, type EventRow } from "./recurrence"

function row(id: string, title: string, d: Partial<EventDetails>): EventRow {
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

const x = (itemId: string, originalStart: string, v: Partial<EventException> = {}): EventException => ({
  itemId,
  originalStart,
  cancelled: false,
  startsAt: null,
  endsAt: null,
  title: null,
  locationText: null,
  ...v,
})

const weekly = row("w", "Standup; daily, short", {
  starts_at: "2026-03-02T08:00:00.000Z",
  ends_at: "2026-03-02T08:30:00.000Z",
  timezone: "Europe/Madrid",
  rrule: "FREQ=WEEKLY;INTERVAL=1;UNTIL=20260427T235959Z",
  location_text: "Room 4\nsecond floor",
})
const weeklyExceptions = [
  x("w", "2026-03-09T08:00:00.000Z", { cancelled: true }),
  x("w", "2026-03-30T07:00:00.000Z", {
    startsAt: "2026-03-31T15:00:00.000Z",
    endsAt: "2026-03-31T16:00:00.000Z",
    title: "Moved",
  }),
]
const allDay = row("a", "Holiday", {
  starts_at: "2026-05-01T15:00:00.000Z", // midnight in Tokyo
  ends_at: "2026-05-02T15:00:00.000Z",
  is_all_day: true,
  rrule: "FREQ=YEARLY;COUNT=3",
})
const single = row("s", "Call", { starts_at: "2026-06-10T12:00:00.000Z" })

const window = ["2026-01-01T00:00:00Z", "2029-01-01T00:00:00Z"] as const
const shape = (events: EventRow[], exceptions: EventException[]) =>
  expandOccurrences(events, ...window, { exceptions, withCancelled: true }).map((o) => [
    o.title,
    o.event_details!.starts_at,
    o.event_details!.ends_at,
    o.event_details!.location_text,
    o.cancelled,
  ])

describe("calendar files", () => {
  const text = exportCalendar(
    [
      { row: weekly, exceptions: weeklyExceptions },
      { row: allDay, exceptions: [] },
      { row: single, exceptions: [] },
    ],
    "Asia/Tokyo",
    Date.UTC(2026, 0, 1),
  )

  it("write the zone, the rule with a real UTC UNTIL, cancelled and moved dates", () => {
    const lines = text.replace(/\r\n /g, "").split("\r\n")
    expect(lines).toEqual(
      expect.arrayContaining([
        "DTSTART;TZID=Europe/Madrid:20260302T090000",
        "RRULE:FREQ=WEEKLY;INTERVAL=1;UNTIL=20260427T215959Z",
        "EXDATE;TZID=Europe/Madrid:20260309T090000",
        "RECURRENCE-ID;TZID=Europe/Madrid:20260330T090000",
        "SUMMARY:Standup\\; daily\\, short",
        "LOCATION:Room 4\\nsecond floor",
        "DTSTART;VALUE=DATE:20260502",
        "DTEND;VALUE=DATE:20260504",
        "DTSTART:20260610T120000Z",
      ]),
    )
    expect(text.split("\r\n").every((l) => new TextEncoder().encode(l).length <= 75)).toBe(true)
  })

  it("read back into the same occurrences", () => {
    const back = parseCalendar(text, "UTC", "Asia/Tokyo")
    expect(back.map((e) => e.title)).toEqual(["Standup; daily, short", "Holiday", "Call"])
    const rows = back.map((e, i) => ({ ...row(`r${i}`, e.title, e.details) }))
    const exceptions = back.flatMap((e, i) => e.exceptions.map((v) => ({ ...v, itemId: `r${i}` })))
    const original = shape([weekly, allDay, single], weeklyExceptions)
    expect(shape(rows, exceptions)).toEqual(original)
    expect(back[0].details.rrule).toBe(weekly.event_details!.rrule)
  })

  it("read files of other programs: folded lines, durations, floating times, unknown zones, EXDATE lists", () => {
    const foreign = [
      "BEGIN:VCALENDAR",
      "BEGIN:VTIMEZONE",
      "TZID:W. Europe Standard Time",
      "BEGIN:STANDARD",
      "DTSTART:16010101T030000",
      "END:STANDARD",
      "END:VTIMEZONE",
      "BEGIN:VEVENT",
      "UID:1",
      "SUMMARY:A very long title that goes on and on so that the writer had to fo",
      " ld it",
      "DTSTART;TZID=W. Europe Standard Time:20260105T100000",
      "DURATION:PT1H30M",
      "RRULE:FREQ=DAILY;COUNT=4",
      "EXDATE;TZID=W. Europe Standard Time:20260106T100000,20260107T100000",
      "END:VEVENT",
      "BEGIN:VEVENT",
      "UID:2",
      "SUMMARY:Floating",
      "DTSTART:20260105T100000",
      "END:VEVENT",
      "BEGIN:VEVENT",
      "SUMMARY:No start",
      "END:VEVENT",
      "END:VCALENDAR",
    ].join("\n")
    const [a, b, ...rest] = parseCalendar(foreign, "Europe/Moscow", "UTC")
    expect(rest).toEqual([])
    expect(a.title).toBe("A very long title that goes on and on so that the writer had to fold it")
    // The unknown zone name falls back to the importer's zone.
    expect(a.details).toMatchObject({
      starts_at: "2026-01-05T07:00:00.000Z",
      ends_at: "2026-01-05T08:30:00.000Z",
      timezone: "Europe/Moscow",
      rrule: "FREQ=DAILY;COUNT=4",
    })
    expect(a.exceptions.map((e) => [e.originalStart, e.cancelled])).toEqual([
      ["2026-01-06T07:00:00.000Z", true],
      ["2026-01-07T07:00:00.000Z", true],
    ])
    expect(b.details.starts_at).toBe("2026-01-05T07:00:00.000Z")
  })
})

describe("importProblem", () => {
  const file = (...lines: string[]) =>
    parseCalendar(
      ["BEGIN:VCALENDAR", "BEGIN:VEVENT", "UID:u1", "SUMMARY:S", ...lines, "END:VEVENT", "END:VCALENDAR"].join("\r\n"),
      "UTC",
      "UTC",
    )[0]
  it.each([
    { name: "a single event", lines: ["DTSTART:20270510T090000Z"], problem: null },
    { name: "a readable rule", lines: ["DTSTART:20270510T090000Z", "RRULE:FREQ=WEEKLY;INTERVAL=1"], problem: null },
    {
      name: "a rule the engine refuses although the backend takes it",
      lines: ["DTSTART:20270510T090000Z", "RRULE:FREQ=MONTHLY;BYSETPOS=0"],
      problem: { kind: "badRule", rule: "FREQ=MONTHLY;BYSETPOS=0" },
    },
    {
      name: "a cancelled date before the start",
      lines: ["DTSTART:20270510T090000Z", "RRULE:FREQ=WEEKLY", "EXDATE:20270503T090000Z"],
      problem: { kind: "beforeStart", at: "2027-05-03T09:00:00.000Z" },
    },
    {
      name: "a cancelled date on the start",
      lines: ["DTSTART:20270510T090000Z", "RRULE:FREQ=WEEKLY", "EXDATE:20270510T090000Z"],
      problem: null,
    },
  ])("$name", ({ lines, problem }) => {
    expect(importProblem(file(...lines))).toEqual(problem)
  })
})
