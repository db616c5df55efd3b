export { LANGUAGES, FALLBACK_LANGUAGE, isLanguage, type Language } from "./languages"
export { t, tList, changeLanguage, getLanguage, useI18n, type I18n, type TFunction } from "./i18n"
export { startLanguage, rememberPreLanguage, PRE_LANGUAGE_KEY } from "./startLanguage"
export {
  formatDate,
  formatTime,
  formatDateTime,
  formatShortDate,
  getFormatSettings,
  setFormatSettings,
  settingsFromPrefs,
  type DateOrder,
  type DateInput,
  type FormatSettings,
} from "./format"
export { formatBytes, formatBytesAdmin, formatFileSize } from "./bytes"
// FormatGate and useFormats are imported from their own modules: they read the
// preference store, which in turn takes its language default from here.
