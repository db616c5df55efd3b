import { describe, expect, it } from "vitest"
import type { PlaceDetails } from "../../data/tables"
import {
  countryCodeToSave,
  DEFAULT_VIEW,
  detailsDirty,
  EMPTY_FORM,
  fitMapToPoints,
  formOf,
  withCountryText,
  withSuggestion,
} from "./placeForm"

const stored: PlaceDetails = {
  lat: 41.7191,
  lng: 2.9329,
  address: "Sot 9",
  country_code: "ES",
  city: "Tossa",
  region: null,
  postal: null,
  category: null,
}

describe("country field", () => {
  it.each([
    ["es", "es", "ES", "ES"],
    ["Spain", "Spain", "", null],
    ["E", "E", "", null],
    ["1a", "1a", "", null],
  ])("typing %j", (typed, country, code, saved) => {
    const f = withCountryText({ ...EMPTY_FORM, countryCode: "FR" }, typed)
    expect([f.country, f.countryCode, countryCodeToSave(f)]).toEqual([country, code, saved])
  })

  it("keeps a suggestion's code while the field shows the country's name", () => {
    expect(countryCodeToSave({ ...EMPTY_FORM, country: "Spain", countryCode: "ES" })).toBe("ES")
  })
})

describe("detailsDirty", () => {
  it.each<[string, Partial<typeof EMPTY_FORM>, boolean]>([
    ["as loaded", {}, false],
    ["a null text read as empty", { region: "" }, false],
    ["null category read as other", { category: "other" }, false],
    ["another category", { category: "park" }, true],
    ["a moved point", { lat: 41.72 }, true],
    ["an emptied address", { address: "" }, true],
    ["the code typed in lower case", { country: "es", countryCode: "ES" }, false],
    ["a country name without a code", { country: "Spain", countryCode: "" }, true],
  ])("%s", (_, change, dirty) => {
    expect(detailsDirty({ ...formOf(stored), ...change }, stored)).toBe(dirty)
  })

  it("a place without details is dirty once anything is set", () => {
    expect(detailsDirty(EMPTY_FORM, null)).toBe(false)
    expect(detailsDirty({ ...EMPTY_FORM, lat: 1, lng: 2 }, null)).toBe(true)
  })
})

describe("withSuggestion", () => {
  const base = { ...EMPTY_FORM, city: "Old city", postal: "999", country: "Spain", countryCode: "ES" }
  it("sets the point and the parts the suggestion knows, keeping the rest", () => {
    const f = withSuggestion(base, {
      label: "Tossa de Mar, Spain",
      lat: 41.72,
      lng: 2.93,
      address: "",
      city: "Tossa de Mar",
      region: "Catalonia",
      postal: "",
      country: "",
      countryCode: "",
    })
    expect(f).toMatchObject({
      lat: 41.72,
      lng: 2.93,
      address: "Tossa de Mar, Spain",
      city: "Tossa de Mar",
      region: "Catalonia",
      postal: "999",
      country: "Spain",
      countryCode: "ES",
    })
  })
})

describe("fitMapToPoints", () => {
  it.each([
    ["no place: the default view", [], DEFAULT_VIEW],
    ["one place at zoom 13", [{ lat: 41.7, lng: 2.9 }], { lat: 41.7, lng: 2.9, zoom: 13 }],
    [
      "two on the equator 1° apart",
      [
        { lat: 0, lng: 10 },
        { lat: 0, lng: 11 },
      ],
      { lat: 0, lng: 10.5, zoom: 9 },
    ],
    [
      "far apart: never below 2",
      [
        { lat: -80, lng: -170 },
        { lat: 80, lng: 170 },
      ],
      { lat: 0, lng: 0, zoom: 2 },
    ],
    [
      "the same point twice: the maximum 14",
      [
        { lat: 5, lng: 5 },
        { lat: 5, lng: 5 },
      ],
      { lat: 5, lng: 5, zoom: 14 },
    ],
  ])("%s", (_, points, view) => {
    expect(fitMapToPoints(points, 600, 380)).toEqual(view)
  })
})
