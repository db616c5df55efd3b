// A project's dates as the pages handle them: calendar days written
// "yyyy-MM-dd", picked as local dates, and kept in order.
import type { ProjectDates } from "../../data/tables"

export interface DateRange {
  start: string | null
  end: string | null
}

/** The calendar day of a local date, as stored. */
export function dayText(d: Date | null): string | null {
  if (!d || Number.isNaN(d.getTime())) return null
  const pad = (n: number) => String(n).padStart(2, "0")
  return `${String(d.getFullYear()).padStart(4, "0")}-${pad(d.getMonth() + 1)}-${pad(d.getDate())}`
}

/** The local midnight of a stored day; null for none or a text that is no date. */
export function dayDate(text: string | null | undefined): Date | null {
  const m = text ? /^(\d{4})-(\d{2})-(\d{2})$/.exec(text) : null
  if (!m) return null
  const d = new Date(Number(m[1]), Number(m[2]) - 1, Number(m[3]))
  return Number.isNaN(d.getTime()) ? null : d
}

export function rangeOf(d: ProjectDates | null | undefined): DateRange {
  return { start: d?.start_date ?? null, end: d?.end_date ?? null }
}

/** A new start pulls an empty or earlier end along to it; clearing the start keeps the end. */
export function withStart(r: DateRange, start: string | null): DateRange {
  if (start !== null && (r.end === null || r.end < start)) return { start, end: start }
  return { start, end: r.end }
}

export function withEnd(r: DateRange, end: string | null): DateRange {
  return { start: r.start, end }
}

/** The dictionary key and values of a row's date range; null when the project has no dates. */
export function rangeText(
  r: DateRange,
  fmt: (day: Date) => string,
): { key: string; values: Record<string, string> } | null {
  const s = dayDate(r.start)
  const e = dayDate(r.end)
  // i18n-keys: ui.tree.rangeBoth, ui.tree.rangeFrom, ui.tree.rangeTo
  if (s && e) return { key: "ui.tree.rangeBoth", values: { start: fmt(s), end: fmt(e) } }
  if (s) return { key: "ui.tree.rangeFrom", values: { start: fmt(s) } }
  if (e) return { key: "ui.tree.rangeTo", values: { end: fmt(e) } }
  return null
}
