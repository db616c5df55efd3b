import { afterEach, describe, expect, it, vi } from "vitest"
import { fetchJsonWithin, GeocodeError, type FetchJson } from "./fetchJson"
import { fetchSuggestions, parseSuggestions, suggestUrl } from "./mapbox"
import { lookupByAddress, lookupQueries, parseSearch, searchUrl, streetOf, type AddressParts } from "./nominatim"

const feature = (properties: unknown, coordinates: unknown = [2.93, 41.72]) => ({
  type: "Feature",
  geometry: { type: "Point", coordinates },
  properties,
})

describe("parseSuggestions", () => {
  const full = {
    name: "Carrer Sot de Ses Pomeres 9",
    full_address: "Carrer Sot de Ses Pomeres 9, 17320 Tossa de Mar, Girona, Spain",
    context: {
      place: { name: "Tossa de Mar" },
      locality: { name: "Ignored" },
      region: { name: "Catalonia" },
      postcode: { name: "17320" },
      country: { name: "Spain", country_code: "es" },
    },
  }
  it.each([
    [
      "every field from its own place",
      full,
      {
        label: full.full_address,
        lat: 41.72,
        lng: 2.93,
        address: "Carrer Sot de Ses Pomeres 9",
        city: "Tossa de Mar",
        region: "Catalonia",
        postal: "17320",
        country: "Spain",
        countryCode: "ES",
      },
    ],
    [
      "fallbacks: name as label, the address part, the locality",
      { context: { address: { name: "Main St 1" }, locality: { name: "Smallville" } }, name: "" },
      { label: "", address: "Main St 1", city: "Smallville", region: "", postal: "", country: "", countryCode: "" },
    ],
    [
      "no properties at all",
      undefined,
      { label: "", address: "", city: "", region: "", postal: "", country: "", countryCode: "" },
    ],
    [
      "non-Latin texts pass untouched",
      {
        name: "Тверская улица 7",
        context: { place: { name: "Москва" }, country: { name: "Россия", country_code: "ru" } },
      },
      { label: "Тверская улица 7", address: "Тверская улица 7", city: "Москва", country: "Россия", countryCode: "RU" },
    ],
    [
      "fields of the wrong type count as missing",
      { name: 42, full_address: null, context: { place: "Paris", region: { name: ["x"] } } },
      { label: "", address: "", city: "", region: "" },
    ],
  ])("%s", (_, properties, expected) => {
    expect(parseSuggestions({ type: "FeatureCollection", features: [feature(properties)] })).toEqual([
      expect.objectContaining(expected),
    ])
  })

  it("drops features without a usable point and keeps the answer's order", () => {
    const features = [
      feature({ name: "A" }),
      feature({ name: "no coords" }, null),
      feature({ name: "text coords" }, ["2.9", "41.7"]),
      feature({ name: "off the globe" }, [200, 10]),
      { properties: { name: "no geometry" } },
      null,
      feature({ name: "B" }, [-0.1, 51.5]),
    ]
    expect(parseSuggestions({ features }).map((s) => [s.address, s.lat, s.lng])).toEqual([
      ["A", 41.72, 2.93],
      ["B", 51.5, -0.1],
    ])
  })

  it.each([
    ["an empty collection", { features: [] }, []],
    ["garbage", "<html>", "garbage"],
    ["an object without features", { message: "Not Authorized - Invalid Token" }, "garbage"],
    ["null", null, "garbage"],
  ])("%s", (_, answer, expected) => {
    if (expected === "garbage") expect(() => parseSuggestions(answer)).toThrow(GeocodeError)
    else expect(parseSuggestions(answer)).toEqual(expected)
  })
})

describe("fetchSuggestions", () => {
  it.each([
    ["no token", "", "Tossa", 0],
    ["two characters", "pk.x", " To ", 0],
    ["three characters", "pk.x", "Tos", 1],
  ])("%s: %i requests", async (_, token, text, calls) => {
    const fetchJson = vi.fn<FetchJson>(async () => ({ features: [] }))
    await fetchSuggestions(fetchJson, "https://geo.test", token, text)
    expect(fetchJson).toHaveBeenCalledTimes(calls)
  })

  it("asks the forward search with the text encoded, the token and six results", () => {
    expect(suggestUrl("https://geo.test", "pk.a/b", "Sot & Pomeres 9")).toBe(
      "https://geo.test/search/geocode/v6/forward?q=Sot%20%26%20Pomeres%209&access_token=pk.a%2Fb&limit=6",
    )
  })
})

describe("parseSearch", () => {
  it.each([
    [
      "the first hit, numbers from texts",
      [
        { lat: "41.7191", lon: "2.9329" },
        { lat: "1", lon: "1" },
      ],
      { lat: 41.7191, lng: 2.9329 },
    ],
    ["no hits", [], null],
    [
      "hits without coordinates are skipped",
      [{ display_name: "x" }, { lat: "x", lon: "1" }, { lat: "-33.9", lon: "151.2" }],
      { lat: -33.9, lng: 151.2 },
    ],
    ["out-of-range hits are skipped", [{ lat: "95", lon: "10" }], null],
    [
      "a non-Latin hit",
      [{ lat: "55.7575", lon: "37.6156", display_name: "Тверская улица, Москва" }],
      { lat: 55.7575, lng: 37.6156 },
    ],
  ])("%s", (_, answer, expected) => {
    expect(parseSearch(answer)).toEqual(expected)
  })

  it.each([
    ["an object", { error: "Unable to geocode" }],
    ["a text", "Bad Gateway"],
    ["null", null],
  ])("%s is garbage", (_, answer) => {
    expect(() => parseSearch(answer)).toThrow(GeocodeError)
  })

  it("asks for one JSON result with the query encoded", () => {
    expect(searchUrl("https://osm.test", "Sot 9, Tossa")).toBe(
      "https://osm.test/search?format=json&limit=1&q=Sot%209%2C%20Tossa",
    )
  })
})

describe("lookup queries", () => {
  const parts = (p: Partial<AddressParts>): AddressParts => ({
    address: "",
    city: "",
    region: "",
    postal: "",
    country: "",
    ...p,
  })

  it.each([
    ["9", ""],
    ["Carrer Sot de Ses Pomeres 9", "Carrer Sot de Ses Pomeres"],
    ["Main St 12b", "Main St"],
    ["ул. Ленина 7А", "ул. Ленина"],
    ["Route 66bis A1 12-14", "Route 66bis A1 -"],
    ["5th Avenue 10", "5th Avenue"],
  ])("the street of %j is %j", (address, street) => {
    expect(streetOf(address)).toBe(street)
  })

  it.each([
    ["nothing typed", parts({}), []],
    [
      "full, street, area",
      parts({ address: "Carrer Sot de Ses Pomeres 9", city: "Tossa de Mar", postal: "17320", country: "Spain" }),
      [
        "Carrer Sot de Ses Pomeres 9, Tossa de Mar, 17320, Spain",
        "Carrer Sot de Ses Pomeres, Tossa de Mar, Spain",
        "Tossa de Mar, Spain",
      ],
    ],
    [
      "a street without a number repeats nothing",
      parts({ address: "High Street", city: "Oxford" }),
      ["High Street, Oxford", "Oxford"],
    ],
    ["only a city", parts({ city: " Lyon " }), ["Lyon"]],
    ["only a number", parts({ address: "12", city: "Rome" }), ["12, Rome", "Rome"]],
  ])("%s", (_, form, expected) => {
    expect(lookupQueries(form)).toEqual(expected)
  })
})

describe("lookupByAddress", () => {
  const form: AddressParts = { address: "Sot 9b", city: "Tossa", region: "", postal: "", country: "ES" }
  // The fake answers by query: a point, nothing, or an error.
  const geocoder = (answers: Record<string, unknown>) => {
    const asked: string[] = []
    const fetchJson: FetchJson = async (url) => {
      const q = new URL(url).searchParams.get("q") ?? ""
      asked.push(q)
      const a = answers[q] ?? []
      if (a instanceof Error) throw a
      return a
    }
    return { asked, fetchJson }
  }

  it.each([
    ["the exact address", { "Sot 9b, Tossa, ES": [{ lat: "1", lon: "2" }] }, ["Sot 9b, Tossa, ES"], false],
    ["the street", { "Sot, Tossa, ES": [{ lat: "1", lon: "2" }] }, ["Sot 9b, Tossa, ES", "Sot, Tossa, ES"], true],
    ["the area", { "Tossa, ES": [{ lat: "1", lon: "2" }] }, ["Sot 9b, Tossa, ES", "Sot, Tossa, ES", "Tossa, ES"], true],
  ])("found by %s", async (_, answers, asked, approximate) => {
    const g = geocoder(answers)
    const r = await lookupByAddress(g.fetchJson, "https://osm.test", form)
    expect(r).toEqual({ found: true, point: { lat: 1, lng: 2 }, query: asked[asked.length - 1], approximate })
    expect(g.asked).toEqual(asked)
  })

  it("tries every query before giving up", async () => {
    const g = geocoder({})
    expect(await lookupByAddress(g.fetchJson, "https://osm.test", form)).toEqual({ found: false, tried: 3 })
  })

  it("stops at the first failed request", async () => {
    const g = geocoder({ "Sot, Tossa, ES": new GeocodeError("timeout", "8 s") })
    await expect(lookupByAddress(g.fetchJson, "https://osm.test", form)).rejects.toMatchObject({ kind: "timeout" })
    expect(g.asked).toHaveLength(2)
  })
})

describe("fetchJsonWithin", () => {
  afterEach(() => {
    vi.unstubAllGlobals()
    vi.useRealTimers()
  })
  const respond = (impl: (signal: AbortSignal) => Promise<Response>) =>
    vi.stubGlobal("fetch", (_: string, init: RequestInit) => impl(init.signal as AbortSignal))

  it.each([
    ["a JSON answer", () => Promise.resolve(new Response('[{"lat":"1"}]')), [{ lat: "1" }]],
    ["a server error", () => Promise.resolve(new Response("down", { status: 503 })), "status"],
    ["a page instead of JSON", () => Promise.resolve(new Response("<html>busy</html>")), "garbage"],
    ["no network", () => Promise.reject(new TypeError("Failed to fetch")), "offline"],
  ])("%s", async (_, impl, expected) => {
    respond(impl)
    const read = fetchJsonWithin(1000)("https://geo.test/x")
    if (Array.isArray(expected)) await expect(read).resolves.toEqual(expected)
    else await expect(read).rejects.toMatchObject({ kind: expected })
  })

  it("gives up on a slow answer", async () => {
    vi.useFakeTimers()
    respond(
      (signal) =>
        new Promise((_, reject) =>
          signal.addEventListener("abort", () => reject(new DOMException("aborted", "AbortError"))),
        ),
    )
    const read = fetchJsonWithin(8000)("https://geo.test/x")
    const check = expect(read).rejects.toMatchObject({ kind: "timeout", message: "8 s" })
    await vi.advanceTimersByTimeAsync(8000)
    await check
  })
})
