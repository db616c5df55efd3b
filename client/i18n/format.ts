// Date and time formatting on the user's language, zone, clock and date order.

export type DateOrder = "auto" | "dmy" | "mdy" | "ymd"

export interface FormatSettings {
  locale: string
  /** Absent: the device's own zone. */
  timeZone?: string
  /** Absent: the locale's own clock. */
  hour12?: boolean
  order: DateOrder
}

export type DateInput = Date | string | number | null | undefined

const DATE_ORDERS: readonly string[] = ["auto", "dmy", "mdy", "ymd"]

/** Settings from the raw preference values of language, zone, clock and order. */
export function settingsFromPrefs(lang: unknown, zone: unknown, format: unknown, order: unknown): FormatSettings {
  const s: FormatSettings = {
    locale: typeof lang === "string" && lang !== "" ? lang : "en",
    order: typeof order === "string" && DATE_ORDERS.includes(order) ? (order as DateOrder) : "auto",
  }
  if (typeof zone === "string" && zone !== "" && zone !== "auto") s.timeZone = zone
  if (format === "12") s.hour12 = true
  else if (format === "24") s.hour12 = false
  return s
}

let current: FormatSettings = { locale: "ru", order: "auto" }

export function getFormatSettings(): FormatSettings {
  return current
}

export function setFormatSettings(s: FormatSettings): void {
  current = s
}

// Options that pick components; Intl refuses them next to dateStyle/timeStyle.
const COMPONENT_OPTIONS = [
  "weekday",
  "era",
  "year",
  "month",
  "day",
  "dayPeriod",
  "hour",
  "minute",
  "second",
  "fractionalSecondDigits",
  "timeZoneName",
] as const

function hasComponents(o: Intl.DateTimeFormatOptions): boolean {
  return COMPONENT_OPTIONS.some((k) => o[k] !== undefined)
}

function hasStyles(o: Intl.DateTimeFormatOptions): boolean {
  return o.dateStyle !== undefined || o.timeStyle !== undefined
}

/**
 * Builds the platform options. The 12/24-hour choice is sent as an hour cycle:
 * `hour12: false` selects the h24 cycle in English and writes midnight as
 * "24:05", and `hour12: true` gives "00:05 AM" in Russian.
 */
function intlOptions(s: FormatSettings, opts: Intl.DateTimeFormatOptions): Intl.DateTimeFormatOptions {
  const o: Intl.DateTimeFormatOptions = {}
  if (s.timeZone !== undefined) o.timeZone = s.timeZone
  if (s.hour12 !== undefined && opts.hour12 === undefined && opts.hourCycle === undefined) {
    o.hourCycle = s.hour12 ? "h12" : "h23"
  }
  return { ...o, ...opts }
}

function toDate(value: DateInput): Date | null {
  if (value === null || value === undefined || value === "") return null
  const d = value instanceof Date ? value : new Date(value)
  return Number.isNaN(d.getTime()) ? null : d
}

const ORDER_TYPES: Record<Exclude<DateOrder, "auto">, ("day" | "month" | "year")[]> = {
  dmy: ["day", "month", "year"],
  mdy: ["month", "day", "year"],
  ymd: ["year", "month", "day"],
}
const DIGIT_SEPARATOR = { dmy: ".", mdy: "/", ymd: "-" } as const

/** Rewrites the date parts of a formatted value in the chosen order. */
export function arrangeParts(parts: Intl.DateTimeFormatPart[], order: DateOrder): string {
  const joined = () => parts.map((p) => p.value).join("")
  if (order === "auto") return joined()
  const isDatePart = (p: Intl.DateTimeFormatPart) => p.type === "year" || p.type === "month" || p.type === "day"
  const first = parts.findIndex(isDatePart)
  let last = -1
  for (let i = parts.length - 1; i >= 0; i--) {
    if (isDatePart(parts[i])) {
      last = i
      break
    }
  }
  const byType = new Map<string, string>()
  for (const p of parts) if (isDatePart(p) && !byType.has(p.type)) byType.set(p.type, p.value)
  if (byType.size < 2) return joined()

  const present = ORDER_TYPES[order].filter((t) => byType.has(t))
  const month = byType.get("month")
  const lettersMonth = month !== undefined && /\D/.test(month)
  let date = ""
  present.forEach((t, i) => {
    const v = byType.get(t) as string
    if (i > 0) {
      if (!lettersMonth) date += DIGIT_SEPARATOR[order]
      else date += order === "mdy" && t === "year" ? ", " : " "
    }
    date += v
  })
  const before = parts
    .slice(0, first)
    .map((p) => p.value)
    .join("")
  const after = parts
    .slice(last + 1)
    .map((p) => p.value)
    .join("")
  return before + date + after
}

export function formatDateWith(s: FormatSettings, value: DateInput, opts: Intl.DateTimeFormatOptions = {}): string {
  const d = toDate(value)
  if (!d) return ""
  const parts = new Intl.DateTimeFormat(s.locale, intlOptions(s, opts)).formatToParts(d)
  return arrangeParts(parts, s.order)
}

const DATETIME_DEFAULTS: Intl.DateTimeFormatOptions = { dateStyle: "medium", timeStyle: "short" }

export function formatDateTimeWith(s: FormatSettings, value: DateInput, opts: Intl.DateTimeFormatOptions = {}): string {
  // Component options replace the style defaults: Intl throws when both are given.
  const merged = hasComponents(opts) ? opts : { ...DATETIME_DEFAULTS, ...opts }
  return formatDateWith(s, value, merged)
}

const TIME_DEFAULTS: Intl.DateTimeFormatOptions = { hour: "2-digit", minute: "2-digit" }

export function formatTimeWith(s: FormatSettings, value: DateInput, opts: Intl.DateTimeFormatOptions = {}): string {
  const d = toDate(value)
  if (!d) return ""
  const merged = hasComponents(opts) || hasStyles(opts) ? opts : { ...TIME_DEFAULTS, ...opts }
  return d.toLocaleTimeString(s.locale, intlOptions(s, merged))
}

const SHORT_DATE: Intl.DateTimeFormatOptions = { day: "2-digit", month: "2-digit", year: "2-digit" }

export function formatShortDateWith(s: FormatSettings, value: DateInput): string {
  return formatDateWith(s, value, SHORT_DATE)
}

// Module-level formatters on the current settings, for code outside components.

export function formatDate(value: DateInput, opts?: Intl.DateTimeFormatOptions): string {
  return formatDateWith(current, value, opts)
}

export function formatTime(value: DateInput, opts?: Intl.DateTimeFormatOptions): string {
  return formatTimeWith(current, value, opts)
}

export function formatDateTime(value: DateInput, opts?: Intl.DateTimeFormatOptions): string {
  return formatDateTimeWith(current, value, opts)
}

export function formatShortDate(value: DateInput): string {
  return formatShortDateWith(current, value)
}
