// The editors' date-time texts ("yyyy-MM-ddTHH:mm") in the viewer's zone.
import { instantFromWallTime, wallTimeAsUtc } from "./zones"

/** The text of an instant as the viewer's clock shows it; empty for none. */
export function toLocalText(value: string | number | null | undefined, zone: string): string {
  if (value === null || value === undefined || value === "") return ""
  const ms = typeof value === "number" ? value : Date.parse(value)
  if (Number.isNaN(ms)) return ""
  return new Date(wallTimeAsUtc(zone, ms)).toISOString().slice(0, 16)
}

/** The instant (ISO text) a local text stands for, or null when it is empty or unreadable. */
export function fromLocalText(text: string, zone: string): string | null {
  const m = /^(\d{4})-(\d{2})-(\d{2})(?:T(\d{2}):(\d{2}))?$/.exec(text)
  if (!m) return null
  const wall = Date.UTC(+m[1], +m[2] - 1, +m[3], +(m[4] ?? 0), +(m[5] ?? 0))
  return new Date(instantFromWallTime(zone, wall)).toISOString()
}

export const datePart = (text: string) => text.slice(0, 10)

/** A local text moved by whole minutes. */
export function addMinutes(text: string, minutes: number): string {
  const m = /^(\d{4})-(\d{2})-(\d{2})T(\d{2}):(\d{2})$/.exec(text)
  if (!m) return text
  return new Date(Date.UTC(+m[1], +m[2] - 1, +m[3], +m[4], +m[5]) + minutes * 60000).toISOString().slice(0, 16)
}

/** The all-day box ticked or unticked: midnights, or 09:00 to 10:00 of the same dates. */
export function allDayTexts(start: string, end: string, allDay: boolean): { start: string; end: string } {
  const s = datePart(start)
  const e = datePart(end || start)
  return allDay ? { start: `${s}T00:00`, end: `${e}T00:00` } : { start: `${s}T09:00`, end: `${s}T10:00` }
}
