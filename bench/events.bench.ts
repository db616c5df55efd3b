// Events bench (run by bench/events.sh, not part of the tests):
//   1. expanding 500 repeating events (weekly and daily, in zones with and
//      without daylight saving, a tenth with exceptions) over a year, beside
//      listing 500 single events over the same window;
//   2. drawing the month view (server-side render) with 2,000 occurrences,
//      beside the same month empty.
// Figures are medians of several runs, printed side by side.
import { createElement } from "react"
import { renderToString } from "react-dom/server"
import { describe, it } from "vitest"
import EventsCalendar from "../client/content/event/EventsCalendar"
import type { CalendarEntry } from "../client/content/event/calendarGrid"
import { expandOccurrences, type EventException, type EventRow } from "../client/content/event/recurrence"

const RUNS = Number(process.env.BENCH_RUNS ?? 7)
const ZONES = ["Europe/Madrid", "America/New_York", "Europe/Moscow", "Asia/Tokyo", null]

function median(xs: number[]): number {
  const s = [...xs].sort((a, b) => a - b)
  const m = Math.floor(s.length / 2)
  return s.length % 2 ? s[m] : (s[m - 1] + s[m]) / 2
}

function time(run: () => unknown): number {
  const xs: number[] = []
  run()
  for (let i = 0; i < RUNS; i++) {
    const t0 = performance.now()
    run()
    xs.push(performance.now() - t0)
  }
  return median(xs)
}

function line(label: string, figures: string[]): string {
  return `    ${label.padEnd(52)}${figures.map((f) => f.padStart(14)).join("")}`
}

function row(i: number, rrule: string | null): EventRow {
  const start = Date.UTC(2026, 0, 1 + (i % 28), 6 + (i % 12))
  return {
    id: `e${i}`,
    title: `Event ${i}`,
    created_at: "2026-01-01T00:00:00Z",
    my_level: "owner",
    is_orphan: true,
    rel_kind: null,
    rel_dir: null,
    event_details: {
      starts_at: new Date(start).toISOString(),
      ends_at: new Date(start + 3_600_000).toISOString(),
      location_text: null,
      is_all_day: false,
      timezone: ZONES[i % ZONES.length],
      rrule,
    },
  }
}

describe("events bench", () => {
  it("prints the figures", () => {
    const repeating = Array.from({ length: 500 }, (_v, i) =>
      row(i, i % 4 === 0 ? "FREQ=DAILY" : "FREQ=WEEKLY;INTERVAL=1"),
    )
    const singles = Array.from({ length: 500 }, (_v, i) => row(i, null))
    const exceptions: EventException[] = repeating
      .filter((_r, i) => i % 10 === 0)
      .map((r) => ({
        itemId: r.id,
        originalStart: r.event_details!.starts_at!,
        cancelled: true,
        startsAt: null,
        endsAt: null,
        title: null,
        locationText: null,
      }))
    const from = "2026-01-01T00:00:00Z"
    const to = "2026-12-31T23:59:59Z"
    const occurrences = expandOccurrences(repeating, from, to, { exceptions }).length
    const expand = time(() => expandOccurrences(repeating, from, to, { exceptions }))
    const plain = time(() => expandOccurrences(singles, from, to))

    const month = Date.UTC(2026, 2, 1)
    const entries: CalendarEntry[] = Array.from({ length: 2000 }, (_v, i) => {
      const start = month + (i % 31) * 86_400_000 + (8 + (i % 10)) * 3_600_000
      return { key: `k${i}`, id: `e${i}`, title: `Occurrence ${i}`, start, end: start + 3_600_000, allDay: false }
    })
    const draw = (list: CalendarEntry[]) => () =>
      renderToString(
        createElement(EventsCalendar, {
          entries: list,
          display: "month",
          locale: "en",
          selectedDay: month,
          now: month,
          onEventClick: () => {},
          onCreateAt: () => {},
          onDayClick: () => {},
          onRangeChange: () => {},
        }),
      )
    const full = time(draw(entries))
    const empty = time(draw([]))

    console.log(
      [
        "",
        line("", ["measured", "baseline", "ratio"]),
        line(`expand 500 series over a year (${occurrences} occ.), ms`, [
          expand.toFixed(1),
          plain.toFixed(2),
          `${(expand / plain).toFixed(0)}x`,
        ]),
        line("  baseline: 500 single events over the same year", []),
        line("month view with 2,000 occurrences, ms", [
          full.toFixed(1),
          empty.toFixed(1),
          `${(full / empty).toFixed(1)}x`,
        ]),
        line("  baseline: the same month empty", []),
        "",
      ].join("\n"),
    )
  })
})
