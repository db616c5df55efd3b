// Time zones through the platform's IANA database (Intl): a wall time is read
// off a formatter, never computed from offset tables of our own.

const formatters = new Map<string, Intl.DateTimeFormat | null>()

function formatterFor(zone: string): Intl.DateTimeFormat | null {
  let f = formatters.get(zone)
  if (f === undefined) {
    try {
      f = new Intl.DateTimeFormat("en-US", {
        timeZone: zone,
        hourCycle: "h23",
        year: "numeric",
        month: "numeric",
        day: "numeric",
        hour: "numeric",
        minute: "numeric",
        second: "numeric",
      })
    } catch {
      f = null
    }
    formatters.set(zone, f)
  }
  return f
}

/** A zone is valid when the platform's date-time formatter accepts it. */
export function isValidZone(zone: string | null | undefined): zone is string {
  return !!zone && formatterFor(zone) !== null
}

/**
 * The calendar fields of `instant` as seen in `zone`, taken as a UTC time (ms).
 * @example wallTimeAsUtc("Europe/Moscow", Date.UTC(2026, 0, 1, 9)) === Date.UTC(2026, 0, 1, 12)
 */
export function wallTimeAsUtc(zone: string, instant: number): number {
  const f = formatterFor(zone)
  if (!f) throw new RangeError(`unknown time zone ${zone}`)
  const p: Record<string, number> = {}
  for (const part of f.formatToParts(new Date(instant))) {
    if (part.type !== "literal") p[part.type] = Number(part.value)
  }
  const hour = p.hour === 24 ? 0 : p.hour
  // Seconds' fraction is lost by the formatter; put it back so the result stays exact.
  const ms = ((instant % 1000) + 1000) % 1000
  return Date.UTC(p.year, p.month - 1, p.day, hour, p.minute, p.second, ms)
}

const HOUR = 3_600_000
const hourOffsets = new Map<string, Map<number, number>>()

function offsetAtHour(zone: string, hour: number): number {
  let m = hourOffsets.get(zone)
  if (!m || m.size > 50_000) hourOffsets.set(zone, (m = new Map<number, number>()))
  let v = m.get(hour)
  if (v === undefined) m.set(hour, (v = wallTimeAsUtc(zone, hour) - hour))
  return v
}

/**
 * The zone's offset from UTC at `instant`, in ms. Offsets are read once per
 * hour of UTC; only an hour whose two ends differ (one holding a change) asks
 * the formatter for the instant itself.
 */
export function zoneOffset(zone: string, instant: number): number {
  const h = Math.floor(instant / HOUR) * HOUR
  const a = offsetAtHour(zone, h)
  return a === offsetAtHour(zone, h + HOUR) ? a : wallTimeAsUtc(zone, instant) - instant
}

/**
 * The instant at which the zone's clocks show the wall time `t` (given as UTC).
 * Two passes, so a daylight-saving change between `t` and the answer is honoured.
 */
export function instantFromWallTime(zone: string, t: number): number {
  const g1 = t - zoneOffset(zone, t)
  return t - zoneOffset(zone, g1)
}

/** "GMT+3", "GMT-3:30", "GMT+0": the zone's offset at `instant`. */
export function zoneLabel(zone: string, instant: number): string {
  const minutes = Math.round(zoneOffset(zone, instant) / 60000)
  const sign = minutes < 0 ? "-" : "+"
  const abs = Math.abs(minutes)
  const h = Math.floor(abs / 60)
  const m = abs % 60
  return `GMT${sign}${h}${m ? `:${String(m).padStart(2, "0")}` : ""}`
}

/** The device's zone, or UTC when the platform does not tell. */
export function deviceZone(): string {
  try {
    const z = Intl.DateTimeFormat().resolvedOptions().timeZone
    return isValidZone(z) ? z : "UTC"
  } catch {
    return "UTC"
  }
}

/** The zone events are made in: the preference unless it is "auto", else the device's. */
export function defaultEventZone(pref: string | null | undefined): string {
  if (pref && pref !== "auto" && isValidZone(pref)) return pref
  return deviceZone()
}

/** The zone the viewer sees times in. */
export function viewerZone(pref: string | null | undefined): string {
  return isValidZone(pref) ? pref : deviceZone()
}

/** Whether an event's zone shows a different clock than the viewer's at `instant`. */
export function zoneDiffers(eventZone: string | null | undefined, viewer: string, instant: number): boolean {
  if (!isValidZone(eventZone)) return false
  return zoneOffset(eventZone, instant) !== zoneOffset(viewerZone(viewer), instant)
}

/** Every zone name the platform lists (with UTC when it leaves it out). */
export function allZones(): string[] {
  const intl = Intl as typeof Intl & { supportedValuesOf?: (key: string) => string[] }
  const zones = intl.supportedValuesOf?.("timeZone") ?? []
  return zones.includes("UTC") ? zones : ["UTC", ...zones]
}
