/// <reference types="vite/client" />

interface ImportMetaEnv {
  readonly VITE_BACKEND_URL?: string
  readonly VITE_PUBLISHABLE_KEY?: string
  readonly VITE_PUBLIC_WEB_URL?: string
  readonly VITE_PRODUCT_SITE?: string
  readonly VITE_FONT_CSS_URL?: string
  readonly VITE_FONT_STYLE_HOST?: string
  readonly VITE_FONT_FILE_HOST?: string
  readonly VITE_MAP_TILE_URL?: string
  readonly VITE_GEOCODER_URL?: string
  readonly VITE_GEOCODER_TOKEN?: string
  readonly VITE_NOMINATIM_URL?: string
}

interface ImportMeta {
  readonly env: ImportMetaEnv
}
