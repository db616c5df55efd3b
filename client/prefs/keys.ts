// Every preference key the client reads or writes, with its default. A
// default applies while the stored object has no entry for the key.
import { startLanguage, type Language } from "../i18n"

export const PREF_THEME_MODE = "ui.mode"
export const PREF_ACCENT = "ui.accent"
export const PREF_LANGUAGE = "i18n.lang"
export const PREF_TIME_ZONE = "time.zone"
export const PREF_TIME_FORMAT = "time.format"
export const PREF_DATE_ORDER = "date.order"
export const PREF_SHOW_CHANGED = "nav.showChanged"
export const PREF_LEFT_MENU_OPEN = "leftMenu.open"
export const PREF_CHAT_ENTER = "chat.enter"
export const PREF_SHARE_ONLY_ITEM = "share.onlyItem"
export const PREF_HIDE_ONLY_ITEM = "hide.onlyItem"

export type ThemeMode = "light" | "dark"
export type TimeFormat = "auto" | "24" | "12"
export type DateOrder = "auto" | "dmy" | "mdy" | "ymd"
export type ChatEnter = "send" | "newline" | "ctrlEnter"
export type EventDisplayScope = "page" | "home" | "host"
export type EventDisplay = "list" | "month" | "week"

/** Where the events of a page, the home page or a host panel remember their view. */
export function eventDisplayKey(scope: EventDisplayScope): string {
  return `event.display.${scope}`
}

/** Light when the system asks for a light colour scheme right now, else dark. */
export function defaultThemeMode(): ThemeMode {
  try {
    return typeof window !== "undefined" && window.matchMedia?.("(prefers-color-scheme: light)").matches
      ? "light"
      : "dark"
  } catch {
    return "dark"
  }
}

/** The interface language chosen at start. */
export function defaultLanguage(): Language {
  const lang = startLanguage()
  return lang === "ru" || lang === "es" || lang === "en" ? lang : "en"
}

export const DEFAULT_ACCENT = "#4f46e5"
export const DEFAULT_TIME_ZONE = "auto"
export const DEFAULT_TIME_FORMAT: TimeFormat = "auto"
export const DEFAULT_DATE_ORDER: DateOrder = "auto"
export const DEFAULT_SHOW_CHANGED = true
export const DEFAULT_LEFT_MENU_OPEN = true
export const DEFAULT_CHAT_ENTER: ChatEnter = "send"
export const DEFAULT_SHARE_ONLY_ITEM = false
export const DEFAULT_HIDE_ONLY_ITEM = false
export const DEFAULT_EVENT_DISPLAY: EventDisplay = "list"
