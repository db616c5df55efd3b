export { LANGUAGES, FALLBACK_LANGUAGE, isLanguage, type Language } from "./languages"
export { t, tList, changeLanguage, getLanguage, useI18n, type I18n, type TFunction } from "./i18n"
export { startLanguage, rememberPreLanguage, PRE_LANGUAGE_KEY } from "./startLanguage"
