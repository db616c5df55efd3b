// Repeat rules (RFC 5545 RRULE values, without "RRULE:") and their expansion
// into occurrences with per-occurrence exceptions. A series with a zone is
// expanded in that zone's wall time, so it keeps its local time of day across
// daylight-saving changes; without one the stored instants are used as they are.
import { RRule, type Options } from "rrule"
import { deviceZone, instantFromWallTime, isValidZone, wallTimeAsUtc } from "./zones"

export interface EventDetails {
  starts_at: string | null
  ends_at: string | null
  location_text: string | null
  is_all_day: boolean
  timezone: string | null
  rrule: string | null
}

export interface EventRow {
  id: string
  title: string | null
  created_at: string
  my_level: string | null
  is_orphan: boolean
  rel_kind: string | null
  rel_dir: string | null
  event_details: EventDetails | null
}

export interface EventException {
  itemId: string
  originalStart: string
  cancelled: boolean
  startsAt: string | null
  endsAt: string | null
  title: string | null
  locationText: string | null
}

export interface Occurrence extends EventRow {
  occKey: string
  recurring: boolean
  cancelled: boolean
}

export type Freq = "none" | "daily" | "weekly" | "monthly" | "yearly"

export interface RecurrenceForm {
  freq: Freq
  interval: number
  /** Local calendar date "yyyy-MM-dd", or empty. */
  until: string
}

export const EMPTY_FORM: RecurrenceForm = { freq: "none", interval: 1, until: "" }

const FREQ_NAMES: Record<Exclude<Freq, "none">, string> = {
  daily: "DAILY",
  weekly: "WEEKLY",
  monthly: "MONTHLY",
  yearly: "YEARLY",
}

/** "yyyyMMddTHHmmssZ" of an instant. */
export function utcStamp(ms: number): string {
  return new Date(ms)
    .toISOString()
    .replace(/[-:]/g, "")
    .replace(/\.\d{3}/, "")
}

function pad(n: number, w = 2): string {
  return String(n).padStart(w, "0")
}

/** The "yyyy-MM-dd" date that `instant` falls on in `zone`. */
export function dateInZone(instant: number, zone: string): string {
  const d = new Date(wallTimeAsUtc(zone, instant))
  return `${pad(d.getUTCFullYear(), 4)}-${pad(d.getUTCMonth() + 1)}-${pad(d.getUTCDate())}`
}

/** The rule text a form stands for; null for "none". `zone` is where the until date ends. */
export function buildRrule(form: RecurrenceForm, zone: string = deviceZone()): string | null {
  if (form.freq === "none") return null
  const parts = [`FREQ=${FREQ_NAMES[form.freq]}`, `INTERVAL=${Math.max(1, Math.floor(form.interval) || 1)}`]
  const m = /^(\d{4})-(\d{2})-(\d{2})$/.exec(form.until)
  if (m) {
    const wall = Date.UTC(Number(m[1]), Number(m[2]) - 1, Number(m[3]), 23, 59, 59)
    parts.push(`UNTIL=${utcStamp(instantFromWallTime(zone, wall))}`)
  }
  return parts.join(";")
}

function parseOptions(text: string): Partial<Options> | null {
  try {
    const o = RRule.parseString(text)
    if (o.freq === undefined || o.freq === null) return null
    // Throws on parts the engine cannot evaluate (a bad BYDAY, for one).
    return new RRule({ ...o, dtstart: new Date(0) }).options ? o : null
  } catch {
    return null
  }
}

/** Whether the engine reads the rule. */
export function ruleParses(text: string | null | undefined): boolean {
  return !!text && parseOptions(text) !== null
}

/** The form's view of a rule: parts it has no field for are ignored; an unreadable rule is "none". */
export function parseRrule(text: string | null | undefined, zone: string = deviceZone()): RecurrenceForm {
  if (!text) return { ...EMPTY_FORM }
  const o = parseOptions(text)
  if (!o) return { ...EMPTY_FORM }
  const freq: Freq =
    o.freq === RRule.DAILY
      ? "daily"
      : o.freq === RRule.WEEKLY
        ? "weekly"
        : o.freq === RRule.MONTHLY
          ? "monthly"
          : o.freq === RRule.YEARLY
            ? "yearly"
            : "none"
  return {
    freq,
    interval: o.interval && o.interval > 0 ? o.interval : 1,
    until: o.until ? dateInZone(o.until.getTime(), zone) : "",
  }
}

export type Translate = (key: string, values?: Record<string, unknown>) => string

const EVERY_KEYS: Record<Exclude<Freq, "none">, string> = {
  daily: "misc.recurrence.everyDay",
  weekly: "misc.recurrence.everyWeek",
  monthly: "misc.recurrence.everyMonth",
  yearly: "misc.recurrence.everyYear",
}

/** "Weekly", "Every 2 months until 31.01.2027"; empty for "none". */
export function describeRecurrence(form: RecurrenceForm, t: Translate): string {
  if (form.freq === "none") return ""
  const text = t(EVERY_KEYS[form.freq], { count: Math.max(1, form.interval) })
  if (!form.until) return text
  const date = form.until.split("-").reverse().join(".")
  return text + t("misc.recurrence.until", { date })
}

interface SeriesShape {
  rrule: string | null
  timezone: string | null
  is_all_day: boolean
}

/** The zone a series is expanded in, or null: all-day series and those without a valid zone use UTC fields. */
export function seriesZone(e: SeriesShape): string | null {
  return !e.is_all_day && isValidZone(e.timezone) ? e.timezone : null
}

/**
 * The series' rule ending one second before the occurrence at `originalStart`.
 * COUNT goes: RFC 5545 forbids it beside UNTIL, and the cut comes first anyway.
 */
export function cutRuleBefore(event: SeriesShape, originalStart: string | number): string {
  const at = typeof originalStart === "number" ? originalStart : Date.parse(originalStart)
  const zone = seriesZone(event)
  const u = (zone ? wallTimeAsUtc(zone, at) : at) - 1000
  const until = `UNTIL=${utcStamp(u)}`
  const parts = (event.rrule ?? "").split(";").filter((p) => p && !/^COUNT=/i.test(p))
  const i = parts.findIndex((p) => /^UNTIL=/i.test(p))
  if (i >= 0) parts[i] = until
  else parts.push(until)
  return parts.join(";")
}

export interface ExpandOptions {
  exceptions?: readonly EventException[]
  withCancelled?: boolean
  capPerEvent?: number
}

const ms = (v: string | number | Date): number =>
  typeof v === "number" ? v : typeof v === "string" ? Date.parse(v) : v.getTime()

const iso = (v: number) => new Date(v).toISOString()

function single(e: EventRow): Occurrence {
  return { ...e, occKey: e.id, recurring: false, cancelled: false }
}

/**
 * The occurrences of `events` between `from` and `to` (both included), in
 * input order: the rule's dates in the window, then those moved into it.
 */
export function expandOccurrences(
  events: readonly EventRow[],
  from: string | number | Date,
  to: string | number | Date,
  options: ExpandOptions = {},
): Occurrence[] {
  const { exceptions = [], withCancelled = false, capPerEvent = 366 } = options
  const byEvent = new Map<string, Map<number, EventException>>()
  for (const x of exceptions) {
    let m = byEvent.get(x.itemId)
    if (!m) byEvent.set(x.itemId, (m = new Map<number, EventException>()))
    m.set(ms(x.originalStart), x)
  }
  const fromMs = ms(from)
  const toMs = ms(to)
  const out: Occurrence[] = []

  for (const e of events) {
    const d = e.event_details
    if (!d?.starts_at) continue
    const start = ms(d.starts_at)
    if (!d.rrule) {
      const end = d.ends_at ? ms(d.ends_at) : start
      if (start <= toMs && end >= fromMs) out.push(single(e))
      continue
    }
    const opts = parseOptions(d.rrule)
    if (!opts) {
      out.push(single(e))
      continue
    }
    const zone = seriesZone(d)
    const duration = d.ends_at ? ms(d.ends_at) - start : 0
    const wall = (t: number) => (zone ? wallTimeAsUtc(zone, t) : t)
    const own = byEvent.get(e.id)
    let originals: number[]
    try {
      const { tzid: _tzid, dtstart: _dtstart, ...rest } = opts
      const rule = new RRule({ ...rest, dtstart: new Date(wall(start)) })
      const dates = rule.between(new Date(wall(fromMs)), new Date(wall(toMs)), true, (_d, i) => i < capPerEvent)
      originals = dates.map((date) => (zone ? instantFromWallTime(zone, date.getTime()) : date.getTime()))
      // A date moved into the window from outside it belongs here too, or it would show on no day at all.
      const inWindow = new Set(originals)
      for (const [w, x] of own ?? []) {
        if (!x.startsAt || inWindow.has(w)) continue
        const s = ms(x.startsAt)
        if (s > toMs || (x.endsAt ? ms(x.endsAt) : s) < fromMs) continue
        if (rule.between(new Date(wall(w)), new Date(wall(w)), true).length === 1) originals.push(w)
      }
    } catch {
      out.push(single(e))
      continue
    }
    for (const w of originals) {
      const x = own?.get(w)
      if (x?.cancelled && !withCancelled) continue
      const moved = !!x?.startsAt
      const occStart = moved ? x.startsAt! : iso(w)
      const occEnd = moved ? x.endsAt : duration !== 0 ? iso(w + duration) : null
      out.push({
        ...e,
        title: x?.title ?? e.title,
        event_details: {
          ...d,
          starts_at: occStart,
          ends_at: occEnd,
          location_text: x?.locationText ?? d.location_text,
        },
        occKey: `${e.id}#${iso(w)}`,
        recurring: true,
        cancelled: x?.cancelled ?? false,
      })
    }
  }
  return out
}

/** The original start of an occurrence of a series (the part of its key after "#"), else null. */
export function originalStartOf(occ: Pick<Occurrence, "occKey">): string | null {
  const i = occ.occKey.indexOf("#")
  return i < 0 ? null : occ.occKey.slice(i + 1)
}

/** Whether an occurrence is the first of its series. */
export function isFirstOccurrence(occ: Occurrence, seriesStart: string | null | undefined): boolean {
  const o = originalStartOf(occ)
  if (!o || !seriesStart) return true
  return ms(o) <= ms(seriesStart)
}
