import { describe, expect, it } from "vitest"
import { defaultEventZone, instantFromWallTime, isValidZone, wallTimeAsUtc, zoneDiffers, zoneLabel } from "./zones"

const U = Date.UTC

describe("wallTimeAsUtc and instantFromWallTime", () => {
  // [zone, instant, wall time seen there]
  const cases: [string, number, number][] = [
    ["Europe/Moscow", U(2026, 0, 15, 9), U(2026, 0, 15, 12)],
    ["Europe/Moscow", U(2026, 6, 15, 9), U(2026, 6, 15, 12)], // no summer time
    ["Europe/Madrid", U(2026, 0, 15, 9), U(2026, 0, 15, 10)],
    ["Europe/Madrid", U(2026, 6, 15, 9), U(2026, 6, 15, 11)],
    ["America/New_York", U(2026, 0, 15, 14), U(2026, 0, 15, 9)],
    ["America/New_York", U(2026, 6, 15, 13), U(2026, 6, 15, 9)],
    ["Asia/Kolkata", U(2026, 0, 15, 0, 0, 0, 250), U(2026, 0, 15, 5, 30, 0, 250)],
    ["Asia/Tokyo", U(2026, 0, 15, 15), U(2026, 0, 16, 0)], // midnight reads 0, not 24
  ]
  it.each(cases)("%s at %d", (zone, instant, wall) => {
    expect(wallTimeAsUtc(zone, instant)).toBe(wall)
    expect(instantFromWallTime(zone, wall)).toBe(instant)
  })

  it("takes wall times beside a daylight-saving change to the right instant", () => {
    // Madrid springs forward 29 March 2026 02:00 → 03:00 and falls back 25 October 03:00 → 02:00.
    expect(instantFromWallTime("Europe/Madrid", U(2026, 2, 29, 1, 30))).toBe(U(2026, 2, 29, 0, 30))
    expect(instantFromWallTime("Europe/Madrid", U(2026, 2, 29, 3, 30))).toBe(U(2026, 2, 29, 1, 30))
    expect(instantFromWallTime("Europe/Madrid", U(2026, 9, 25, 4, 0))).toBe(U(2026, 9, 25, 3, 0))
    // New York: 8 March 2026 and 1 November 2026.
    expect(instantFromWallTime("America/New_York", U(2026, 2, 8, 9))).toBe(U(2026, 2, 8, 13))
    expect(instantFromWallTime("America/New_York", U(2026, 10, 1, 9))).toBe(U(2026, 10, 1, 14))
  })
})

describe("zoneLabel", () => {
  it.each([
    ["Europe/Moscow", U(2026, 0, 1), "GMT+3"],
    ["UTC", U(2026, 0, 1), "GMT+0"],
    ["America/St_Johns", U(2026, 0, 1), "GMT-3:30"],
    ["Asia/Kathmandu", U(2026, 0, 1), "GMT+5:45"],
    ["America/New_York", U(2026, 0, 1), "GMT-5"],
    ["America/New_York", U(2026, 6, 1), "GMT-4"],
  ])("%s at %d is %s", (zone, instant, label) => {
    expect(zoneLabel(zone, instant)).toBe(label)
  })
})

describe("zone choices", () => {
  it("knows valid zones and refuses others", () => {
    expect(isValidZone("Europe/Madrid")).toBe(true)
    expect(isValidZone("Mars/Olympus")).toBe(false)
    expect(isValidZone("")).toBe(false)
  })

  it("compares offsets, not names, and ignores a zone it does not know", () => {
    expect(zoneDiffers("Europe/Madrid", "Europe/Paris", U(2026, 0, 1))).toBe(false)
    expect(zoneDiffers("Europe/Madrid", "Asia/Tokyo", U(2026, 0, 1))).toBe(true)
    // Moscow and Istanbul share +3 all year.
    expect(zoneDiffers("Europe/Moscow", "Europe/Istanbul", U(2026, 6, 1))).toBe(false)
    expect(zoneDiffers("Mars/Olympus", "Asia/Tokyo", U(2026, 0, 1))).toBe(false)
  })

  it("takes the preference unless it is auto or unknown", () => {
    expect(defaultEventZone("Asia/Tokyo")).toBe("Asia/Tokyo")
    const device = Intl.DateTimeFormat().resolvedOptions().timeZone
    expect(defaultEventZone("auto")).toBe(device)
    expect(defaultEventZone("Nowhere/Else")).toBe(device)
  })
})
