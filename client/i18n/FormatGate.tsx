import { Fragment, useLayoutEffect, type ReactNode } from "react"
import { PREF_LANGUAGE, useDateOrder, useLanguagePref, usePref, useTimeFormat, useTimeZone } from "../prefs"
import { changeLanguage, useI18n } from "./i18n"
import { isLanguage, type Language } from "./languages"
import { setFormatSettings, settingsFromPrefs } from "./format"

/**
 * The language the interface must switch to, or null to leave it. Only a
 * stored language counts (a user without one keeps the language chosen
 * before sign-in), and only while it governs: while signed out the sign-in
 * screen's buttons decide.
 */
export function languageToApply(stored: unknown, current: string, followStored: boolean): Language | null {
  if (!followStored || !isLanguage(stored) || stored === current) return null
  return stored
}

/**
 * Applies the language, zone, clock and date-order preferences. Everything
 * below is mounted afresh when one of them changes, so dates already written
 * on screen and cached labels are redone in the new settings.
 */
export function FormatGate({ children, followStored = true }: { children?: ReactNode; followStored?: boolean }) {
  const [lang] = useLanguagePref()
  const [stored] = usePref<unknown>(PREF_LANGUAGE, undefined)
  const [zone] = useTimeZone()
  const [format] = useTimeFormat()
  const [order] = useDateOrder()
  const { lang: current } = useI18n()

  // Module-level formatters must see the new settings before any child renders.
  setFormatSettings(settingsFromPrefs(lang, zone, format, order))

  // Whenever the two differ, not only when the stored value changes: a value
  // equal to the cached one must still win over a language picked before sign-in.
  useLayoutEffect(() => {
    const next = languageToApply(stored, current, followStored)
    if (next) changeLanguage(next)
  }, [stored, current, followStored])

  const identity = [lang, zone, format, order].map((v) => String(v)).join("|")
  return <Fragment key={identity}>{children}</Fragment>
}
