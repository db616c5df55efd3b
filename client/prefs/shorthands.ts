// The preferences that several screens share, each with its key and default.
import {
  DEFAULT_ACCENT,
  DEFAULT_CHAT_ENTER,
  DEFAULT_DATE_ORDER,
  DEFAULT_EVENT_DISPLAY,
  DEFAULT_HIDE_ONLY_ITEM,
  DEFAULT_LEFT_MENU_OPEN,
  DEFAULT_SHARE_ONLY_ITEM,
  DEFAULT_SHOW_CHANGED,
  DEFAULT_TIME_FORMAT,
  DEFAULT_TIME_ZONE,
  PREF_ACCENT,
  PREF_CHAT_ENTER,
  PREF_DATE_ORDER,
  PREF_HIDE_ONLY_ITEM,
  PREF_LANGUAGE,
  PREF_LEFT_MENU_OPEN,
  PREF_SHARE_ONLY_ITEM,
  PREF_SHOW_CHANGED,
  PREF_THEME_MODE,
  PREF_TIME_FORMAT,
  PREF_TIME_ZONE,
  defaultLanguage,
  defaultThemeMode,
  eventDisplayKey,
  type ChatEnter,
  type DateOrder,
  type EventDisplay,
  type EventDisplayScope,
  type ThemeMode,
  type TimeFormat,
} from "./keys"
import { usePref } from "./store"
import type { Language } from "../i18n"

export const useThemeMode = () => usePref<ThemeMode>(PREF_THEME_MODE, defaultThemeMode())
export const useAccent = () => usePref<string>(PREF_ACCENT, DEFAULT_ACCENT)
export const useLanguagePref = () => usePref<Language>(PREF_LANGUAGE, defaultLanguage())
export const useTimeZone = () => usePref<string>(PREF_TIME_ZONE, DEFAULT_TIME_ZONE)
export const useTimeFormat = () => usePref<TimeFormat>(PREF_TIME_FORMAT, DEFAULT_TIME_FORMAT)
export const useDateOrder = () => usePref<DateOrder>(PREF_DATE_ORDER, DEFAULT_DATE_ORDER)
export const useChatEnter = () => usePref<ChatEnter>(PREF_CHAT_ENTER, DEFAULT_CHAT_ENTER)
export const useShowChanged = () => usePref<boolean>(PREF_SHOW_CHANGED, DEFAULT_SHOW_CHANGED)
export const useLeftMenuOpen = () => usePref<boolean>(PREF_LEFT_MENU_OPEN, DEFAULT_LEFT_MENU_OPEN)
export const useShareOnlyItem = () => usePref<boolean>(PREF_SHARE_ONLY_ITEM, DEFAULT_SHARE_ONLY_ITEM)
export const useHideOnlyItem = () => usePref<boolean>(PREF_HIDE_ONLY_ITEM, DEFAULT_HIDE_ONLY_ITEM)
export const useEventDisplay = (scope: EventDisplayScope) =>
  usePref<EventDisplay>(eventDisplayKey(scope), DEFAULT_EVENT_DISPLAY)
