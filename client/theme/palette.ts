export type ThemeMode = "light" | "dark"

export interface ModeColours {
  /** page background */
  bg: string
  /** cards, dialogs, drawer */
  paper: string
  /** application bar */
  appbar: string
  /** primary text */
  textP: string
  /** secondary text */
  textS: string
  divider: string
}

// The boot page paints the same page backgrounds before any code runs.
export const PALETTE: Record<ThemeMode, ModeColours> = {
  light: {
    bg: "#f7f9fc",
    paper: "#ffffff",
    appbar: "#ffffff",
    textP: "#1f2733",
    textS: "#6b7688",
    divider: "#d3d8e1",
  },
  dark: {
    bg: "#0f151c",
    paper: "#1a212b",
    appbar: "#1a212b",
    textP: "#e6eaf0",
    textS: "#94a3b8",
    divider: "#3b4552",
  },
}

export const DEFAULT_ACCENT = "#4f46e5"

/** The named accents; their display names are the `settings.accents.<name>` texts. */
export const ACCENTS = {
  coral: "#ef6c33",
  orange: "#e8590c",
  amber: "#f59e0b",
  rose: "#e2477a",
  teal: "#0d9488",
  cyan: "#0891b2",
  sky: "#0ea5e9",
  lilac: "#7c6cf0",
  indigo: "#4f46e5",
  blue: "#3366ff",
  green: "#12a150",
} as const satisfies Record<string, string>

export type AccentName = keyof typeof ACCENTS
// i18n-keys: settings.accents.*
