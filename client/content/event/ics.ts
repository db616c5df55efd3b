// iCalendar (RFC 5545) files: events with their repeat rule, cancelled dates
// as EXDATE and moved ones as overriding VEVENTs, out and back in. Timed
// series keep their zone as a TZID with the IANA name, which calendar
// programs resolve from their own database.
import { dateInZone, ruleParses, seriesZone, type EventDetails, type EventException, type EventRow } from "./recurrence"
import { instantFromWallTime, isValidZone, wallTimeAsUtc } from "./zones"

export interface ExportedEvent {
  row: EventRow
  exceptions: readonly EventException[]
}

export interface ImportedEvent {
  uid: string
  title: string
  details: EventDetails & { starts_at: string }
  exceptions: Omit<EventException, "itemId">[]
}

const DAY = 86_400_000
const encoder = new TextEncoder()

function escapeText(s: string): string {
  return s.replace(/\\/g, "\\\\").replace(/;/g, "\\;").replace(/,/g, "\\,").replace(/\r?\n/g, "\\n")
}

function unescapeText(s: string): string {
  return s.replace(/\\([\\;,nN])/g, (_m, c: string) => (c === "n" || c === "N" ? "\n" : c))
}

/** Lines longer than 75 octets go on over continuation lines that start with a space. */
function fold(line: string): string {
  const out: string[] = []
  let cur = ""
  let bytes = 0
  for (const ch of line) {
    const n = encoder.encode(ch).length
    if (bytes + n > (out.length ? 74 : 75)) {
      out.push(cur)
      cur = ""
      bytes = 0
    }
    cur += ch
    bytes += n
  }
  out.push(cur)
  return out.join("\r\n ")
}

const digits = (ms: number) =>
  new Date(ms)
    .toISOString()
    .replace(/[-:]/g, "")
    .replace(/\.\d{3}/, "")
const utcForm = (ms: number) => digits(ms) // yyyyMMddTHHmmssZ
const wallForm = (wall: number) => digits(wall).slice(0, 15)
const dateForm = (ymd: string) => ymd.replace(/-/g, "")

function addDays(ymd: string, n: number): string {
  const [y, m, d] = ymd.split("-").map(Number)
  return new Date(Date.UTC(y, m - 1, d) + n * DAY).toISOString().slice(0, 10)
}

/** A date-time property in the event's form: a date, a wall time in its zone, or UTC. */
function timeProp(name: string, instant: number, allDay: boolean, zone: string | null, viewer: string): string {
  if (allDay) return `${name};VALUE=DATE:${dateForm(dateInZone(instant, viewer))}`
  if (zone) return `${name};TZID=${zone}:${wallForm(wallTimeAsUtc(zone, instant))}`
  return `${name}:${utcForm(instant)}`
}

/** A stored rule in the file's terms: in a zoned series UNTIL holds wall digits, the file wants UTC. */
function ruleOut(rule: string, zone: string | null): string {
  if (!zone) return rule
  return rule.replace(
    /UNTIL=(\d{8}T\d{6})Z/i,
    (_m, w: string) => `UNTIL=${utcForm(instantFromWallTime(zone, parseDigits(w)))}`,
  )
}

function ruleIn(rule: string, zone: string | null): string {
  if (!zone) return rule
  return rule.replace(
    /UNTIL=(\d{8}T\d{6})Z/i,
    (_m, u: string) => `UNTIL=${utcForm(wallTimeAsUtc(zone, parseDigits(u)))}`,
  )
}

function parseDigits(s: string): number {
  const m = /^(\d{4})(\d{2})(\d{2})(?:T(\d{2})(\d{2})(\d{2}))?/.exec(s)
  if (!m) return NaN
  return Date.UTC(+m[1], +m[2] - 1, +m[3], +(m[4] ?? 0), +(m[5] ?? 0), +(m[6] ?? 0))
}

/**
 * One calendar file of the events given. `viewer` is the zone whose calendar
 * days all-day events are written in; `stamp` the DTSTAMP of every entry.
 */
export function exportCalendar(events: readonly ExportedEvent[], viewer: string, stamp: number): string {
  const lines = ["BEGIN:VCALENDAR", "VERSION:2.0", "PRODID:-//kelvoria//events//EN", "CALSCALE:GREGORIAN"]
  for (const { row, exceptions } of events) {
    const d = row.event_details
    if (!d?.starts_at) continue
    const start = Date.parse(d.starts_at)
    const end = d.ends_at ? Date.parse(d.ends_at) : null
    const zone = seriesZone(d)
    const uid = `${row.id}@kelvoria`
    const head = (extra: string[]) => ["BEGIN:VEVENT", `UID:${uid}`, `DTSTAMP:${utcForm(stamp)}`, ...extra]
    const times = (s: number, e: number | null) => {
      const out = [timeProp("DTSTART", s, d.is_all_day, zone, viewer)]
      if (d.is_all_day) {
        const last = dateInZone(e ?? s, viewer)
        out.push(`DTEND;VALUE=DATE:${dateForm(addDays(last, 1))}`)
      } else if (e !== null) out.push(timeProp("DTEND", e, false, zone, viewer))
      return out
    }
    const ev = head([...times(start, end), `SUMMARY:${escapeText(row.title ?? "")}`])
    if (d.location_text) ev.push(`LOCATION:${escapeText(d.location_text)}`)
    const overrides: string[][] = []
    if (d.rrule) {
      ev.push(`RRULE:${ruleOut(d.rrule, zone)}`)
      for (const x of exceptions) {
        const original = Date.parse(x.originalStart)
        if (x.cancelled) {
          ev.push(timeProp("EXDATE", original, d.is_all_day, zone, viewer))
          continue
        }
        const s = x.startsAt ? Date.parse(x.startsAt) : original
        const e = x.startsAt ? (x.endsAt ? Date.parse(x.endsAt) : null) : end !== null ? original + (end - start) : null
        const o = head([timeProp("RECURRENCE-ID", original, d.is_all_day, zone, viewer), ...times(s, e)])
        o.push(`SUMMARY:${escapeText(x.title ?? row.title ?? "")}`)
        const loc = x.locationText ?? d.location_text
        if (loc) o.push(`LOCATION:${escapeText(loc)}`)
        o.push("END:VEVENT")
        overrides.push(o)
      }
    }
    ev.push("END:VEVENT")
    lines.push(...ev, ...overrides.flat())
  }
  lines.push("END:VCALENDAR")
  return lines.map(fold).join("\r\n") + "\r\n"
}

interface Prop {
  name: string
  params: Record<string, string>
  value: string
}

function parseLine(line: string): Prop | null {
  let i = 0
  let quoted = false
  for (; i < line.length; i++) {
    const c = line[i]
    if (c === '"') quoted = !quoted
    else if (c === ":" && !quoted) break
  }
  if (i >= line.length) return null
  const [name, ...params] = line.slice(0, i).split(";")
  const p: Record<string, string> = {}
  for (const kv of params) {
    const eq = kv.indexOf("=")
    if (eq > 0) p[kv.slice(0, eq).toUpperCase()] = kv.slice(eq + 1).replace(/^"|"$/g, "")
  }
  return { name: name.toUpperCase(), params: p, value: line.slice(i + 1) }
}

interface TimeValue {
  instant: number
  date: string | null
  zone: string | null
}

/** A date or date-time value; floating times and unknown zones are read in `fallback`. */
function readTime(p: Prop, value: string, fallback: string, viewer: string): TimeValue | null {
  const wall = parseDigits(value)
  if (Number.isNaN(wall)) return null
  if (p.params.VALUE === "DATE" || /^\d{8}$/.test(value)) {
    const date = `${value.slice(0, 4)}-${value.slice(4, 6)}-${value.slice(6, 8)}`
    return { instant: instantFromWallTime(viewer, wall), date, zone: null }
  }
  if (value.endsWith("Z")) return { instant: wall, date: null, zone: "UTC" }
  const zone = isValidZone(p.params.TZID) ? p.params.TZID : fallback
  return { instant: instantFromWallTime(zone, wall), date: null, zone }
}

function readDuration(v: string): number | null {
  const m = /^([+-])?P(?:(\d+)W)?(?:(\d+)D)?(?:T(?:(\d+)H)?(?:(\d+)M)?(?:(\d+)S)?)?$/.exec(v)
  if (!m) return null
  const ms =
    ((+(m[2] ?? 0) * 7 + +(m[3] ?? 0)) * 24 * 3600 + +(m[4] ?? 0) * 3600 + +(m[5] ?? 0) * 60 + +(m[6] ?? 0)) * 1000
  return m[1] === "-" ? -ms : ms
}

interface RawEvent {
  props: Prop[]
}

const iso = (ms: number) => new Date(ms).toISOString()

/**
 * The events of a calendar file, each with its exceptions. Times without a
 * zone the platform knows are read in `fallback`; all-day dates become
 * midnights of `viewer`, the way the editor stores them.
 */
export function parseCalendar(text: string, fallback: string, viewer: string): ImportedEvent[] {
  const lines = text.replace(/\r?\n[ \t]/g, "").split(/\r?\n/)
  const raws: RawEvent[] = []
  let cur: RawEvent | null = null
  let depth = 0
  for (const line of lines) {
    if (!line) continue
    const p = parseLine(line)
    if (!p) continue
    if (p.name === "BEGIN") {
      if (p.value.toUpperCase() === "VEVENT" && depth === 0) cur = { props: [] }
      else if (cur) depth++
      continue
    }
    if (p.name === "END") {
      if (cur && depth === 0 && p.value.toUpperCase() === "VEVENT") {
        raws.push(cur)
        cur = null
      } else if (cur && depth > 0) depth--
      continue
    }
    if (cur && depth === 0) cur.props.push(p)
  }

  const masters = new Map<string, ImportedEvent>()
  const order: string[] = []
  const pendingOverrides: { uid: string; raw: RawEvent }[] = []
  let n = 0
  for (const raw of raws) {
    const get = (name: string) => raw.props.find((p) => p.name === name)
    const uid = get("UID")?.value || `import-${n++}`
    if (get("RECURRENCE-ID")) {
      pendingOverrides.push({ uid, raw })
      continue
    }
    const startProp = get("DTSTART")
    const start = startProp && readTime(startProp, startProp.value, fallback, viewer)
    if (!start) continue
    const allDay = start.date !== null
    const endProp = get("DTEND")
    let end: number | null = null
    if (endProp) {
      const e = readTime(endProp, endProp.value, fallback, viewer)
      if (e)
        end = allDay && e.date ? instantFromWallTime(viewer, parseDigits(e.date.replace(/-/g, "")) - DAY) : e.instant
    } else {
      const dur = get("DURATION") && readDuration(get("DURATION")!.value)
      if (dur) end = allDay ? start.instant + dur - DAY : start.instant + dur
    }
    if (end !== null && end < start.instant) end = start.instant
    const zone = allDay ? null : start.zone
    const rule = get("RRULE")?.value ?? null
    const ev: ImportedEvent = {
      uid,
      title: unescapeText(get("SUMMARY")?.value ?? ""),
      details: {
        starts_at: iso(start.instant),
        ends_at: end === null ? null : iso(end),
        location_text: get("LOCATION") ? unescapeText(get("LOCATION")!.value) || null : null,
        is_all_day: allDay,
        timezone: zone,
        rrule: rule ? ruleIn(rule, zone) : null,
      },
      exceptions: [],
    }
    for (const ex of raw.props.filter((p) => p.name === "EXDATE")) {
      for (const v of ex.value.split(",")) {
        const t = readTime(ex, v.trim(), fallback, viewer)
        if (t) ev.exceptions.push(cancelledAt(t.instant))
      }
    }
    if (!masters.has(uid)) order.push(uid)
    masters.set(uid, ev)
  }

  for (const { uid, raw } of pendingOverrides) {
    const master = masters.get(uid)
    if (!master?.details.rrule) continue
    const get = (name: string) => raw.props.find((p) => p.name === name)
    const rid = get("RECURRENCE-ID")!
    const original = readTime(rid, rid.value, fallback, viewer)
    const s = get("DTSTART") && readTime(get("DTSTART")!, get("DTSTART")!.value, fallback, viewer)
    if (!original || !s) continue
    const e = get("DTEND") && readTime(get("DTEND")!, get("DTEND")!.value, fallback, viewer)
    const title = get("SUMMARY") ? unescapeText(get("SUMMARY")!.value) : null
    const loc = get("LOCATION") ? unescapeText(get("LOCATION")!.value) : null
    const cancelled = get("STATUS")?.value.toUpperCase() === "CANCELLED"
    master.exceptions = master.exceptions.filter((x) => Date.parse(x.originalStart) !== original.instant)
    master.exceptions.push({
      originalStart: iso(original.instant),
      cancelled,
      startsAt: iso(s.instant),
      endsAt: e
        ? iso(master.details.is_all_day && e.date ? s.instant + (e.instant - s.instant) - DAY : e.instant)
        : null,
      title: title && title !== master.title ? title : null,
      locationText: loc && loc !== master.details.location_text ? loc : null,
    })
  }
  return order.map((uid) => masters.get(uid)!)
}

function cancelledAt(instant: number): Omit<EventException, "itemId"> {
  return {
    originalStart: iso(instant),
    cancelled: true,
    startsAt: null,
    endsAt: null,
    title: null,
    locationText: null,
  }
}

export type ImportProblem = { kind: "badRule"; rule: string } | { kind: "beforeStart"; at: string }

/**
 * Why an imported event cannot be saved whole, or null. The backend takes some
 * rules the engine cannot expand, and refuses a changed date before the series
 * starts only once the event itself is saved; both are caught before.
 */
export function importProblem(ev: ImportedEvent): ImportProblem | null {
  const rule = ev.details.rrule
  if (!rule) return null
  if (!ruleParses(rule)) return { kind: "badRule", rule }
  const start = Date.parse(ev.details.starts_at)
  const early = ev.exceptions.find((x) => Date.parse(x.originalStart) < start)
  return early ? { kind: "beforeStart", at: early.originalStart } : null
}
