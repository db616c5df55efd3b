import { loadDictionary } from "../i18n/dictionaries"
import { LANGUAGES } from "../i18n/languages"

// Texts switch languages at once in tests: every dictionary is loaded up front.
await Promise.all(LANGUAGES.map(loadDictionary))
