// The layout of the calendar views, without React: which days a period
// shows, which entries fall on each day, and how timed entries of one day
// share its width. Every time here is a wall time of the viewer's zone taken
// as UTC, so days are plain 24-hour steps.
export type CalendarDisplay = "month" | "week" | "day"

export const DAY_MS = 86_400_000

export interface CalendarEntry {
  key: string
  id: string
  title: string
  /** Wall times (ms, as UTC) in the viewer's zone. */
  start: number
  end: number
  allDay: boolean
}

/** Midnight of the day holding `wall`. */
export const dayOf = (wall: number) => Math.floor(wall / DAY_MS) * DAY_MS

/** Monday of the week holding `wall`. */
export function mondayOf(wall: number): number {
  const d = dayOf(wall)
  const weekday = (new Date(d).getUTCDay() + 6) % 7
  return d - weekday * DAY_MS
}

/** The days a view shows around `anchor`: six weeks from the Monday before the 1st, a week, or a day. */
export function visibleDays(display: CalendarDisplay, anchor: number): number[] {
  if (display === "day") return [dayOf(anchor)]
  if (display === "week") {
    const m = mondayOf(anchor)
    return Array.from({ length: 7 }, (_v, i) => m + i * DAY_MS)
  }
  const a = new Date(anchor)
  const first = Date.UTC(a.getUTCFullYear(), a.getUTCMonth(), 1)
  const m = mondayOf(first)
  return Array.from({ length: 42 }, (_v, i) => m + i * DAY_MS)
}

/** The anchor one period earlier or later. */
export function stepAnchor(display: CalendarDisplay, anchor: number, dir: -1 | 1): number {
  if (display === "day") return anchor + dir * DAY_MS
  if (display === "week") return anchor + dir * 7 * DAY_MS
  const a = new Date(anchor)
  return Date.UTC(a.getUTCFullYear(), a.getUTCMonth() + dir, 1)
}

/** The last day an entry covers: an end at a midnight after its start ends the day before. */
function lastDay(e: CalendarEntry): number {
  const end = Math.max(e.start, e.end)
  const d = dayOf(end)
  return d === end && end > e.start ? d - DAY_MS : d
}

/** Entries by the days they cover, limited to the days given, each day in start order. */
export function entriesByDay(entries: readonly CalendarEntry[], days: readonly number[]): Map<number, CalendarEntry[]> {
  const out = new Map<number, CalendarEntry[]>(days.map((d) => [d, []]))
  if (days.length === 0) return out
  const first = days[0]
  const last = days[days.length - 1]
  for (const e of entries) {
    const from = Math.max(dayOf(e.start), first)
    const to = Math.min(lastDay(e), last)
    for (let d = from; d <= to; d += DAY_MS) out.get(d)?.push(e)
  }
  for (const list of out.values()) list.sort((a, b) => Number(b.allDay) - Number(a.allDay) || a.start - b.start)
  return out
}

export interface Placed {
  entry: CalendarEntry
  /** Minutes from the day's midnight. */
  top: number
  length: number
  lane: number
  lanes: number
}

/** Timed entries of one day in lanes: entries that overlap stand side by side. */
export function placeTimed(entries: readonly CalendarEntry[], day: number): Placed[] {
  const timed = entries
    .filter((e) => !e.allDay)
    .map((e) => {
      const s = Math.max(e.start, day)
      const end = Math.min(Math.max(e.end, e.start + 15 * 60000), day + DAY_MS)
      return { entry: e, s, end }
    })
    .sort((a, b) => a.s - b.s || b.end - a.end)
  const out: Placed[] = []
  let group: { p: Placed; end: number }[] = []
  let groupEnd = -Infinity
  const close = () => {
    const lanes = Math.max(1, ...group.map((g) => g.p.lane + 1))
    for (const g of group) g.p.lanes = lanes
    group = []
  }
  for (const t of timed) {
    if (t.s >= groupEnd) {
      close()
      groupEnd = -Infinity
    }
    const used = new Set(group.filter((g) => g.end > t.s).map((g) => g.p.lane))
    let lane = 0
    while (used.has(lane)) lane++
    const p: Placed = { entry: t.entry, top: (t.s - day) / 60000, length: (t.end - t.s) / 60000, lane, lanes: 1 }
    group.push({ p, end: t.end })
    out.push(p)
    groupEnd = Math.max(groupEnd, t.end)
  }
  close()
  return out
}
