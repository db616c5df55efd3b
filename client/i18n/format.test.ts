import { afterEach, describe, expect, it } from "vitest"
import {
  arrangeParts,
  formatDate,
  formatDateTime,
  formatDateWith,
  formatDateTimeWith,
  formatShortDate,
  formatTime,
  formatTimeWith,
  getFormatSettings,
  setFormatSettings,
  settingsFromPrefs,
  type DateOrder,
  type FormatSettings,
} from "./format"

// 21 July 2026, 14:05 UTC
const JULY21 = Date.UTC(2026, 6, 21, 14, 5)
const DIGITS: Intl.DateTimeFormatOptions = { day: "2-digit", month: "2-digit", year: "numeric" }
const SHORT_MONTH: Intl.DateTimeFormatOptions = { day: "numeric", month: "short", year: "numeric" }

// ICU puts narrow no-break spaces before "PM" and "г."; compare with plain spaces.
const n = (text: string) => text.replace(/[\u202f\u00a0]/g, " ")

const s = (locale: string, order: DateOrder, extra: Partial<FormatSettings> = {}): FormatSettings => ({
  locale,
  order,
  timeZone: "UTC",
  ...extra,
})

describe("date order", () => {
  it.each<[string, DateOrder, Intl.DateTimeFormatOptions, string]>([
    ["en", "dmy", DIGITS, "21.07.2026"],
    ["en", "mdy", DIGITS, "07/21/2026"],
    ["en", "ymd", DIGITS, "2026-07-21"],
    ["ru", "dmy", DIGITS, "21.07.2026"],
    ["ru", "mdy", DIGITS, "07/21/2026"],
    ["ru", "ymd", DIGITS, "2026-07-21"],
    ["es", "mdy", DIGITS, "07/21/2026"],
    ["es", "ymd", DIGITS, "2026-07-21"],
    ["en", "dmy", SHORT_MONTH, "21 Jul 2026"],
    ["en", "mdy", SHORT_MONTH, "Jul 21, 2026"],
    ["en", "ymd", SHORT_MONTH, "2026 Jul 21"],
    ["ru", "dmy", SHORT_MONTH, "21 июл. 2026 г."],
    ["ru", "mdy", SHORT_MONTH, "июл. 21, 2026 г."],
    ["ru", "ymd", SHORT_MONTH, "2026 июл. 21 г."],
    ["es", "dmy", SHORT_MONTH, "21 jul 2026"],
    ["es", "mdy", SHORT_MONTH, "jul 21, 2026"],
    ["en", "dmy", { day: "numeric", month: "long" }, "21 July"],
    ["en", "mdy", { month: "2-digit", year: "numeric" }, "07/2026"],
  ])("%s %s %o -> %s", (locale, order, opts, expected) => {
    expect(n(formatDateWith(s(locale, order), JULY21, opts))).toBe(expected)
  })

  it.each([
    ["en", DIGITS, "07/21/2026"],
    ["ru", DIGITS, "21.07.2026"],
    ["es", DIGITS, "21/07/2026"],
    ["en", SHORT_MONTH, "Jul 21, 2026"],
  ])("auto keeps the %s form", (locale, opts, expected) => {
    expect(n(formatDateWith(s(locale, "auto"), JULY21, opts))).toBe(expected)
  })

  it.each<[string, Intl.DateTimeFormatOptions, string]>([
    ["time only", { hour: "2-digit", minute: "2-digit", hourCycle: "h23" }, "14:05"],
    ["year only", { year: "numeric" }, "2026"],
    ["month name only", { month: "long" }, "July"],
  ])("%s is not rearranged", (_name, opts, expected) => {
    expect(n(formatDateWith(s("en", "dmy"), JULY21, opts))).toBe(expected)
  })

  it("keeps what stands before and after the date and drops the separators between", () => {
    const parts: Intl.DateTimeFormatPart[] = [
      { type: "weekday", value: "Tue" },
      { type: "literal", value: ", " },
      { type: "month", value: "07" },
      { type: "literal", value: " (" },
      { type: "weekday", value: "x" },
      { type: "literal", value: ") " },
      { type: "day", value: "21" },
      { type: "literal", value: " – " },
      { type: "year", value: "2026" },
      { type: "literal", value: ", " },
      { type: "hour", value: "14" },
    ]
    expect(arrangeParts(parts, "ymd")).toBe("Tue, 2026-07-21, 14")
  })

  it("rearranges inside a date-time and keeps the time after it", () => {
    expect(n(formatDateTimeWith(s("en", "dmy", { hour12: false }), JULY21))).toBe("21 Jul 2026, 14:05")
    expect(n(formatDateTimeWith(s("ru", "ymd", { hour12: false }), JULY21))).toBe("2026 июл. 21 г., 14:05")
  })
})

describe("zone and clock", () => {
  const lateEvening = Date.UTC(2026, 6, 21, 23, 30)
  const midnight = Date.UTC(2026, 6, 21, 0, 5)

  it("applies the zone to the date", () => {
    expect(n(formatDateWith(s("en", "ymd", { timeZone: "Asia/Tokyo" }), lateEvening, DIGITS))).toBe("2026-07-22")
    expect(n(formatDateWith(s("en", "ymd", { timeZone: "America/New_York" }), lateEvening, DIGITS))).toBe("2026-07-21")
  })

  it.each<[string, boolean | undefined, number, string]>([
    ["en", false, midnight, "00:05"],
    ["en", true, midnight, "12:05 AM"],
    ["en", undefined, midnight, "12:05 AM"],
    ["ru", true, midnight, "12:05 AM"],
    ["ru", false, midnight, "00:05"],
    ["ru", undefined, JULY21, "14:05"],
    ["es", false, JULY21, "14:05"],
  ])("%s hour12=%s", (locale, hour12, at, expected) => {
    expect(n(formatTimeWith(s(locale, "dmy", { hour12 }), at))).toBe(expected)
  })

  it("applies the zone to times and lets the caller's options win", () => {
    const tokyo = s("ru", "auto", { timeZone: "Asia/Tokyo", hour12: false })
    expect(n(formatTimeWith(tokyo, JULY21))).toBe("23:05")
    expect(n(formatTimeWith(tokyo, JULY21, { timeZone: "UTC" }))).toBe("14:05")
    expect(n(formatTimeWith(tokyo, JULY21, { hour: "numeric", minute: "2-digit", second: "2-digit" }))).toBe("23:05:00")
  })

  it("an invalid zone name reaches the platform unchanged", () => {
    expect(() => formatDateWith(s("en", "auto", { timeZone: "Mars/Base" }), JULY21, DIGITS)).toThrow(RangeError)
  })
})

describe("date-time defaults", () => {
  const st = s("en", "auto", { hour12: true })

  it.each<[string, Intl.DateTimeFormatOptions | undefined, string]>([
    ["medium date and short time by default", undefined, "Jul 21, 2026, 2:05 PM"],
    ["a style option keeps the other default", { dateStyle: "short" }, "7/21/26, 2:05 PM"],
    ["component options replace the styles", { day: "2-digit", hour: "2-digit" }, "21, 02 PM"],
  ])("%s", (_name, opts, expected) => {
    expect(n(formatDateTimeWith(st, JULY21, opts))).toBe(expected)
  })
})

describe("empty and unreadable values", () => {
  it.each([null, undefined, "", "not a date", Number.NaN])("%o gives an empty text", (v) => {
    expect(n(formatDateWith(s("en", "dmy"), v, DIGITS))).toBe("")
    expect(n(formatDateTimeWith(s("en", "dmy"), v))).toBe("")
    expect(n(formatTimeWith(s("en", "dmy"), v))).toBe("")
  })

  it("accepts dates, epoch numbers and ISO texts alike", () => {
    const st = s("en", "ymd")
    for (const v of [new Date(JULY21), JULY21, "2026-07-21T14:05:00Z"])
      expect(n(formatDateWith(st, v, DIGITS))).toBe("2026-07-21")
  })
})

describe("settings from preferences", () => {
  it.each<[unknown[], FormatSettings]>([
    [["es", "auto", "auto", "auto"], { locale: "es", order: "auto" }],
    [["ru", "Europe/Madrid", "24", "dmy"], { locale: "ru", timeZone: "Europe/Madrid", hour12: false, order: "dmy" }],
    [["en", "auto", "12", "mdy"], { locale: "en", hour12: true, order: "mdy" }],
    [["en", null, null, "weird"], { locale: "en", order: "auto" }],
  ])("%o", (prefs, expected) => {
    expect(settingsFromPrefs(...(prefs as [unknown, unknown, unknown, unknown]))).toEqual(expected)
  })
})

describe("module-level formatters", () => {
  const initial = getFormatSettings()
  afterEach(() => setFormatSettings(initial))

  it("start in Russian with the locale's order", () => {
    expect(initial).toEqual({ locale: "ru", order: "auto" })
  })

  it("follow the current settings", () => {
    setFormatSettings({ locale: "en", order: "ymd", timeZone: "UTC", hour12: false })
    expect(n(formatDate(JULY21, DIGITS))).toBe("2026-07-21")
    expect(n(formatShortDate(JULY21))).toBe("26-07-21")
    expect(n(formatTime(JULY21))).toBe("14:05")
    expect(n(formatDateTime(JULY21))).toBe("2026 Jul 21, 14:05")
    setFormatSettings({ locale: "ru", order: "dmy", timeZone: "Asia/Tokyo" })
    expect(n(formatShortDate(JULY21))).toBe("21.07.26")
    expect(n(formatTime(JULY21))).toBe("23:05")
  })
})
