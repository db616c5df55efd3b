// The place form: what the editor holds, how it compares with what is stored,
// and what a save sends. No React here.
import type { PlaceDetails } from "../../data/tables"

// i18n-keys: misc.placeCategory.*
export const CATEGORIES = [
  "home",
  "work",
  "restaurant",
  "shop",
  "hospital",
  "school",
  "park",
  "transport",
  "lodging",
  "service",
  "entertainment",
  "other",
] as const

export type Category = (typeof CATEGORIES)[number]

export const isCategory = (key: string): key is Category => (CATEGORIES as readonly string[]).includes(key)

export interface MapView {
  lat: number
  lng: number
  zoom: number
}

export const DEFAULT_VIEW: MapView = { lat: 55.751, lng: 37.617, zoom: 4 }

export interface PlaceForm {
  address: string
  city: string
  region: string
  postal: string
  /** What the country field shows: a name from a suggestion, or the stored code. */
  country: string
  /** Two letters or empty. */
  countryCode: string
  category: string
  lat: number | null
  lng: number | null
}

export const EMPTY_FORM: PlaceForm = {
  address: "",
  city: "",
  region: "",
  postal: "",
  country: "",
  countryCode: "",
  category: "other",
  lat: null,
  lng: null,
}

export function formOf(d: PlaceDetails | null): PlaceForm {
  if (!d) return EMPTY_FORM
  return {
    address: d.address ?? "",
    city: d.city ?? "",
    region: d.region ?? "",
    postal: d.postal ?? "",
    country: d.country_code ?? "",
    countryCode: (d.country_code ?? "").toUpperCase(),
    category: d.category ?? "other",
    lat: d.lat,
    lng: d.lng,
  }
}

// A code is two letters; anything else in the country field is a name.
const TWO_LETTERS = /^[A-Za-z]{2}$/

/** Typing in the country field: two letters are taken as the code too. */
export function withCountryText(f: PlaceForm, text: string): PlaceForm {
  return { ...f, country: text, countryCode: TWO_LETTERS.test(text) ? text.toUpperCase() : "" }
}

export function countryCodeToSave(f: PlaceForm): string | null {
  if (f.countryCode !== "") return f.countryCode
  return TWO_LETTERS.test(f.country) ? f.country.toUpperCase() : null
}

export function detailsDirty(f: PlaceForm, d: PlaceDetails | null): boolean {
  const stored = formOf(d)
  return (
    f.address !== stored.address ||
    f.city !== stored.city ||
    f.region !== stored.region ||
    f.postal !== stored.postal ||
    f.category !== stored.category ||
    countryCodeToSave(f) !== (d?.country_code ? d.country_code.toUpperCase() : null) ||
    f.lat !== stored.lat ||
    f.lng !== stored.lng
  )
}

/** The detail parameters of update_place: every field, null where nothing is known. */
export function detailParams(f: PlaceForm) {
  return {
    p_address: f.address,
    p_city: f.city,
    p_region: f.region,
    p_postal: f.postal,
    p_category: f.category,
    p_lat: f.lat,
    p_lng: f.lng,
    p_country_code: countryCodeToSave(f),
  }
}

export interface Chosen {
  lat: number
  lng: number
  label: string
  address: string
  city: string
  region: string
  postal: string
  country: string
  countryCode: string
}

/** A chosen suggestion fills the point and every part it knows. */
export function withSuggestion(f: PlaceForm, s: Chosen): PlaceForm {
  const keep = (mine: string, theirs: string) => (theirs !== "" ? theirs : mine)
  return {
    ...f,
    lat: s.lat,
    lng: s.lng,
    address: s.address !== "" ? s.address : s.label,
    city: keep(f.city, s.city),
    region: keep(f.region, s.region),
    postal: keep(f.postal, s.postal),
    country: keep(f.country, s.country),
    countryCode: keep(f.countryCode, s.countryCode),
  }
}

/** The coordinates as the caption and the view show them. */
export const coordsText = (lat: number, lng: number) => `${lat.toFixed(5)}, ${lng.toFixed(5)}`

const MAX_FIT_ZOOM = 14
const FIT_PADDING = 96
const TILE = 256

function zoomFor(size: number, fraction: number): number {
  if (!(fraction > 0)) return MAX_FIT_ZOOM
  return Math.floor(Math.log2(Math.max(size - FIT_PADDING, 1) / TILE / fraction))
}

const mercatorY = (deg: number) => {
  const s = Math.sin((deg * Math.PI) / 180)
  return Math.log((1 + s) / (1 - s)) / 2
}

/** The view that shows all points on a map of this size. */
export function fitMapToPoints(points: { lat: number; lng: number }[], width: number, height: number): MapView {
  if (points.length === 0) return DEFAULT_VIEW
  if (points.length === 1) return { lat: points[0].lat, lng: points[0].lng, zoom: 13 }
  const lats = points.map((p) => p.lat)
  const lngs = points.map((p) => p.lng)
  const [minLat, maxLat] = [Math.min(...lats), Math.max(...lats)]
  const [minLng, maxLng] = [Math.min(...lngs), Math.max(...lngs)]
  const latFraction = (mercatorY(maxLat) - mercatorY(minLat)) / Math.PI
  let span = maxLng - minLng
  if (span < 0) span += 360
  const zoom = Math.min(zoomFor(height, latFraction), zoomFor(width, span / 360), MAX_FIT_ZOOM)
  return { lat: (minLat + maxLat) / 2, lng: (minLng + maxLng) / 2, zoom: Math.max(zoom, 2) }
}
