// Address suggestions from the Mapbox geocoding v6 forward search.
import { GeocodeError, type FetchJson } from "./fetchJson"

export interface Suggestion {
  label: string
  lat: number
  lng: number
  address: string
  city: string
  region: string
  postal: string
  country: string
  countryCode: string
}

/** Fewer trimmed characters than this ask for nothing. */
export const SUGGEST_MIN_CHARS = 3
export const SUGGEST_LIMIT = 6

export function suggestUrl(base: string, token: string, text: string): string {
  return `${base}/search/geocode/v6/forward?q=${encodeURIComponent(text)}&access_token=${encodeURIComponent(token)}&limit=${SUGGEST_LIMIT}`
}

type Loose = Record<string, unknown>

const obj = (v: unknown): Loose => (v !== null && typeof v === "object" && !Array.isArray(v) ? (v as Loose) : {})
const str = (v: unknown): string => (typeof v === "string" ? v : "")
const first = (...vs: unknown[]): string => vs.map(str).find((s) => s !== "") ?? ""
const num = (v: unknown): number | null => (typeof v === "number" && Number.isFinite(v) ? v : null)

/** One feature as a suggestion; null when it carries no usable point. */
export function suggestionOf(feature: unknown): Suggestion | null {
  const f = obj(feature)
  const coords = obj(f.geometry).coordinates
  if (!Array.isArray(coords)) return null
  const lng = num(coords[0])
  const lat = num(coords[1])
  if (lat === null || lng === null || Math.abs(lat) > 90 || Math.abs(lng) > 180) return null
  const p = obj(f.properties)
  const ctx = obj(p.context)
  const part = (key: string) => obj(ctx[key])
  return {
    label: first(p.full_address, p.name),
    lat,
    lng,
    address: first(p.name, part("address").name),
    city: first(part("place").name, part("locality").name),
    region: str(part("region").name),
    postal: str(part("postcode").name),
    country: str(part("country").name),
    countryCode: str(part("country").country_code).toUpperCase(),
  }
}

/** The suggestions of one answer, in its order. An answer that is not a feature collection is an error. */
export function parseSuggestions(answer: unknown): Suggestion[] {
  const features = obj(answer).features
  if (!Array.isArray(features)) throw new GeocodeError("garbage", "no features")
  return features.map(suggestionOf).filter((s): s is Suggestion => s !== null)
}

export async function fetchSuggestions(
  fetchJson: FetchJson,
  base: string,
  token: string,
  text: string,
  signal?: AbortSignal,
): Promise<Suggestion[]> {
  if (token === "" || text.trim().length < SUGGEST_MIN_CHARS) return []
  return parseSuggestions(await fetchJson(suggestUrl(base, token, text), signal))
}
