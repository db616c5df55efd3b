import { Fragment, useLayoutEffect, type ReactNode } from "react"
import { useDateOrder, useLanguagePref, useTimeFormat, useTimeZone } from "../prefs"
import { changeLanguage, getLanguage } from "./i18n"
import { setFormatSettings, settingsFromPrefs } from "./format"

/**
 * Applies the language, zone, clock and date-order preferences. Everything
 * below is mounted afresh when one of them changes, so dates already written
 * on screen and cached labels are redone in the new settings.
 */
export function FormatGate({ children }: { children?: ReactNode }) {
  const [lang] = useLanguagePref()
  const [zone] = useTimeZone()
  const [format] = useTimeFormat()
  const [order] = useDateOrder()

  // Module-level formatters must see the new settings before any child renders.
  setFormatSettings(settingsFromPrefs(lang, zone, format, order))

  // Only when the preference itself changes: a language picked on the sign-in
  // screen stays until the stored preference says otherwise.
  useLayoutEffect(() => {
    // A stored value may be anything (even null); only a text names a language.
    const code: unknown = lang
    if (typeof code === "string" && code !== "" && getLanguage() !== code) changeLanguage(code)
  }, [lang])

  const identity = [lang, zone, format, order].map((v) => String(v)).join("|")
  return <Fragment key={identity}>{children}</Fragment>
}
