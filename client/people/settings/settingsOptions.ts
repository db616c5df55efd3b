// The choices of the settings page: values as stored, with their label keys.
import type { ChatEnter, DateOrder, TimeFormat } from "../../prefs"
import type { Language } from "../../i18n"

export interface Choice<V extends string> {
  value: V
  label: string
}

// i18n-keys: lang.ru, lang.en, lang.es
export const LANGUAGE_CHOICES: Choice<Language>[] = [
  { value: "ru", label: "lang.ru" },
  { value: "en", label: "lang.en" },
  { value: "es", label: "lang.es" },
]

// i18n-keys: settings.timeFormatAuto, settings.timeFormat24, settings.timeFormat12
export const TIME_FORMAT_CHOICES: Choice<TimeFormat>[] = [
  { value: "auto", label: "settings.timeFormatAuto" },
  { value: "24", label: "settings.timeFormat24" },
  { value: "12", label: "settings.timeFormat12" },
]

/** "settings.dateOrder" followed by the value with its first letter in upper case. */
export function dateOrderLabelKey(order: DateOrder): string {
  return `settings.dateOrder${order.charAt(0).toUpperCase()}${order.slice(1)}`
}

// i18n-keys: settings.dateOrderAuto, settings.dateOrderDmy, settings.dateOrderMdy, settings.dateOrderYmd
export const DATE_ORDER_CHOICES: Choice<DateOrder>[] = (["auto", "dmy", "mdy", "ymd"] as const).map((value) => ({
  value,
  label: dateOrderLabelKey(value),
}))

// i18n-keys: settings.enterSend, settings.enterNewline, settings.enterCtrl
export const CHAT_ENTER_CHOICES: Choice<ChatEnter>[] = [
  { value: "send", label: "settings.enterSend" },
  { value: "newline", label: "settings.enterNewline" },
  { value: "ctrlEnter", label: "settings.enterCtrl" },
]

/**
 * The stored value when it is one of the choices, else the fallback: a select
 * cannot show a value it has no entry for (a stored null, an old value).
 */
export function shownChoice<V extends string>(choices: readonly Choice<V>[], stored: unknown, fallback: V): V {
  return choices.some((c) => c.value === stored) ? (stored as V) : fallback
}

export const AUTO_ZONE = "auto"

type ZoneLister = { supportedValuesOf?: (key: "timeZone") => string[] }

/** Every time-zone name the platform knows; none when it cannot list them. */
export function platformTimeZones(intl: ZoneLister = Intl): string[] {
  try {
    return typeof intl.supportedValuesOf === "function" ? intl.supportedValuesOf("timeZone") : []
  } catch {
    return []
  }
}

/**
 * "auto" first, then the platform's zones. A stored zone the platform does not
 * list (another device's choice, say) is kept as a choice too, so the field
 * can still show what is in effect.
 */
export function timeZoneChoices(stored: unknown, zones: readonly string[]): string[] {
  const out = [AUTO_ZONE, ...zones.filter((z) => z !== AUTO_ZONE)]
  if (typeof stored === "string" && stored !== "" && !out.includes(stored)) out.splice(1, 0, stored)
  return out
}

/** The zone the field shows: the stored one, or "auto" when nothing usable is stored. */
export function shownTimeZone(stored: unknown): string {
  return typeof stored === "string" && stored !== "" ? stored : AUTO_ZONE
}
