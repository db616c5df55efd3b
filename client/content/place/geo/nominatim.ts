// The lookup by address: Nominatim searches, from the exact address down to
// the area, until one finds something.
import { GeocodeError, type FetchJson } from "./fetchJson"

export function searchUrl(base: string, query: string): string {
  return `${base}/search?format=json&limit=1&q=${encodeURIComponent(query)}`
}

export interface Point {
  lat: number
  lng: number
}

/** The first hit of an answer; null when there is none. An answer that is not a list is an error. */
export function parseSearch(answer: unknown): Point | null {
  if (!Array.isArray(answer)) throw new GeocodeError("garbage", "not a list")
  for (const hit of answer) {
    if (hit === null || typeof hit !== "object") continue
    const h = hit as Record<string, unknown>
    const lat = Number(h.lat)
    const lng = Number(h.lon)
    if (h.lat == null || h.lon == null || !Number.isFinite(lat) || !Number.isFinite(lng)) continue
    if (Math.abs(lat) > 90 || Math.abs(lng) > 180) continue
    return { lat, lng }
  }
  return null
}

export interface AddressParts {
  address: string
  city: string
  region: string
  postal: string
  country: string
}

const joined = (parts: string[]) =>
  parts
    .map((p) => p.trim())
    .filter((p) => p !== "")
    .join(", ")

// A house number: digits standing alone, perhaps with one Latin or Cyrillic letter ("9", "12b", "7А").
const HOUSE_NUMBER = /(?<![\p{L}\p{N}])\d+[A-Za-zА-Яа-яЁё]?(?![\p{L}\p{N}])/gu

export function streetOf(address: string): string {
  return address.replace(HOUSE_NUMBER, " ").replace(/\s+/g, " ").trim()
}

/** The queries tried in turn: the full address, the street without its number, the area. */
export function lookupQueries(f: AddressParts): string[] {
  const full = joined([f.address, f.city, f.region, f.postal, f.country])
  if (full === "") return []
  const street = joined([streetOf(f.address), f.city, f.region, f.country])
  const area = joined([f.city, f.region, f.country])
  const out: string[] = []
  for (const q of [full, street, area]) if (q !== "" && !out.includes(q)) out.push(q)
  return out
}

export type LookupResult =
  { found: true; point: Point; query: string; approximate: boolean } | { found: false; tried: number }

/**
 * Tries the queries in order and stops at the first hit. A failed request
 * ends the lookup with its error: the next query would fail the same way.
 */
export async function lookupByAddress(fetchJson: FetchJson, base: string, f: AddressParts): Promise<LookupResult> {
  const queries = lookupQueries(f)
  for (const [i, query] of queries.entries()) {
    const point = parseSearch(await fetchJson(searchUrl(base, query)))
    if (point) return { found: true, point, query, approximate: i > 0 }
  }
  return { found: false, tried: queries.length }
}
