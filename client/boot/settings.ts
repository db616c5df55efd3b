// Build-time settings. Every address the client talks to comes from here, so
// a deployment only changes environment variables at build time.

const env = import.meta.env

function text(value: string | undefined, fallback: string): string {
  const v = (value ?? "").trim()
  return v === "" ? fallback : v
}

/** Base address of the backend project (REST, RPC, auth, storage, realtime hang below it). */
export const BACKEND_URL = text(env.VITE_BACKEND_URL, "http://127.0.0.1:54321").replace(/\/+$/, "")

/** The backend's public client key, sent with every request. */
export const PUBLISHABLE_KEY = text(env.VITE_PUBLISHABLE_KEY, "")

/** Where the web build is served; the return address of e-mail links from the mobile app. */
export const PUBLIC_WEB_URL = text(env.VITE_PUBLIC_WEB_URL, "").replace(/\/+$/, "")

/** Root of the public product site, linked from the sign-in screen. */
export const PRODUCT_SITE = text(env.VITE_PRODUCT_SITE, "").replace(/\/+$/, "")

/**
 * Web-font service. When the style-sheet address is empty the Inter family is
 * served from the build output itself and no outside host is contacted.
 */
export const FONT_CSS_URL = text(env.VITE_FONT_CSS_URL, "")
export const FONT_STYLE_HOST = text(env.VITE_FONT_STYLE_HOST, "")
export const FONT_FILE_HOST = text(env.VITE_FONT_FILE_HOST, "")

/** Map tiles: "/{z}/{x}/{y}.png" is appended to this base. */
export const MAP_TILE_URL = text(env.VITE_MAP_TILE_URL, "https://tile.openstreetmap.org").replace(/\/+$/, "")

/** Geocoding services and the access token of the suggestion service (empty: no suggestions). */
export const GEOCODER_URL = text(env.VITE_GEOCODER_URL, "https://api.mapbox.com").replace(/\/+$/, "")
export const GEOCODER_TOKEN = text(env.VITE_GEOCODER_TOKEN, "")
export const NOMINATIM_URL = text(env.VITE_NOMINATIM_URL, "https://nominatim.openstreetmap.org").replace(/\/+$/, "")

/**
 * Settings the client cannot start without, by the name a build sets them
 * with. The backend address has a usable default; its key has none.
 */
export function missingSettings(values: Record<string, string> = { VITE_PUBLISHABLE_KEY: PUBLISHABLE_KEY }): string[] {
  return Object.entries(values)
    .filter(([, v]) => v.trim() === "")
    .map(([name]) => name)
}
