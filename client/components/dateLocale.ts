import dayjs from "dayjs"
import "dayjs/locale/es"
import "dayjs/locale/ru"
import { enUS, esES, ruRU } from "@mui/x-date-pickers/locales"

// Russian calendars start weeks on Monday and count the week holding 1 January
// as the first; dayjs's own "ru" uses the ISO rule, so register a variant
// instead of changing the shared locale.
const RU_CALENDAR = "ru-jan1"
if (!dayjs.Ls[RU_CALENDAR]) {
  // yearStart is read by the week-of-year plugin but missing from ILocale's type
  const ru = { ...dayjs.Ls.ru, name: RU_CALENDAR, weekStart: 1, yearStart: 1 } as ILocale
  dayjs.locale(ru, undefined, true)
}

export interface PickerLocale {
  /** dayjs locale name for month and weekday names and the week start. */
  adapterLocale: string
  localeText: typeof enUS.components.MuiLocalizationProvider.defaultProps.localeText
}

/** The calendar of an interface language; anything unknown gets the US English calendar. */
export function pickerLocale(lang: string): PickerLocale {
  if (lang === "ru")
    return { adapterLocale: RU_CALENDAR, localeText: ruRU.components.MuiLocalizationProvider.defaultProps.localeText }
  if (lang === "es")
    return { adapterLocale: "es", localeText: esES.components.MuiLocalizationProvider.defaultProps.localeText }
  return { adapterLocale: "en", localeText: enUS.components.MuiLocalizationProvider.defaultProps.localeText }
}
