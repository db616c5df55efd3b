import { useMemo } from "react"
import { useDateOrder, useLanguagePref, useTimeFormat, useTimeZone } from "../prefs"
import {
  formatDateTimeWith,
  formatDateWith,
  formatTimeWith,
  settingsFromPrefs,
  type DateInput,
  type DateOrder,
} from "./format"

export interface Formats {
  locale: string
  timeZone: string | undefined
  hour12: boolean | undefined
  order: DateOrder
  fmtDate: (value: DateInput, opts?: Intl.DateTimeFormatOptions) => string
  fmtTime: (value: DateInput, opts?: Intl.DateTimeFormatOptions) => string
  fmtDateTime: (value: DateInput, opts?: Intl.DateTimeFormatOptions) => string
}

/** Formatters built from the preferences themselves, for components that must re-render on their change. */
export function useFormats(): Formats {
  const [lang] = useLanguagePref()
  const [zone] = useTimeZone()
  const [format] = useTimeFormat()
  const [order] = useDateOrder()
  return useMemo(() => {
    const s = settingsFromPrefs(lang, zone, format, order)
    return {
      locale: s.locale,
      timeZone: s.timeZone,
      hour12: s.hour12,
      order: s.order,
      fmtDate: (value, opts) => formatDateWith(s, value, opts),
      fmtTime: (value, opts) => formatTimeWith(s, value, opts),
      fmtDateTime: (value, opts) => formatDateTimeWith(s, value, opts),
    }
  }, [lang, zone, format, order])
}
