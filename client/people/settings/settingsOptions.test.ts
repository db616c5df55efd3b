import { describe, expect, it } from "vitest"
import {
  DATE_ORDER_CHOICES,
  TIME_FORMAT_CHOICES,
  dateOrderLabelKey,
  platformTimeZones,
  shownChoice,
  shownTimeZone,
  timeZoneChoices,
} from "./settingsOptions"

describe("date order labels", () => {
  it.each([
    ["auto", "settings.dateOrderAuto"],
    ["dmy", "settings.dateOrderDmy"],
    ["mdy", "settings.dateOrderMdy"],
    ["ymd", "settings.dateOrderYmd"],
  ] as const)("%s", (order, key) => {
    expect(dateOrderLabelKey(order)).toBe(key)
    expect(DATE_ORDER_CHOICES.find((c) => c.value === order)?.label).toBe(key)
  })
})

describe("values a select can show", () => {
  it.each<[unknown, string]>([
    ["24", "24"],
    ["12", "12"],
    ["auto", "auto"],
    [null, "auto"], // a stored null
    [24, "auto"], // a number is not the text "24"
    ["25", "auto"],
    [undefined, "auto"],
  ])("time format %j shows as %j", (stored, shown) => {
    expect(shownChoice(TIME_FORMAT_CHOICES, stored, "auto")).toBe(shown)
  })
})

describe("time zones", () => {
  it.each<[string, { supportedValuesOf?: (k: "timeZone") => string[] }, string[]]>([
    [
      "listed by the platform",
      { supportedValuesOf: () => ["Europe/Madrid", "Asia/Tokyo"] },
      ["Europe/Madrid", "Asia/Tokyo"],
    ],
    ["no listing function", {}, []],
    [
      "a listing that throws",
      {
        supportedValuesOf: () => {
          throw new RangeError("unsupported")
        },
      },
      [],
    ],
  ])("platform zones: %s", (_, intl, zones) => {
    expect(platformTimeZones(intl)).toEqual(zones)
  })

  it("the real platform lists named zones", () => {
    expect(platformTimeZones()).toContain("Europe/Madrid")
  })

  const ZONES = ["America/New_York", "Europe/Madrid"]
  it.each<[unknown, string[], string]>([
    ["auto", ["auto", ...ZONES], "auto"],
    ["Europe/Madrid", ["auto", ...ZONES], "Europe/Madrid"],
    // a zone this platform does not list stays choosable and shown
    ["Etc/Unknown", ["auto", "Etc/Unknown", ...ZONES], "Etc/Unknown"],
    // nothing usable stored: automatic
    [null, ["auto", ...ZONES], "auto"],
    ["", ["auto", ...ZONES], "auto"],
    [3, ["auto", ...ZONES], "auto"],
  ])("stored %j", (stored, choices, shown) => {
    expect(timeZoneChoices(stored, ZONES)).toEqual(choices)
    expect(shownTimeZone(stored)).toBe(shown)
  })

  it("without a platform list only automatic remains", () => {
    expect(timeZoneChoices("auto", [])).toEqual(["auto"])
  })
})
