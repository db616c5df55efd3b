import { configure } from "@testing-library/react"
import { loadDictionary } from "../i18n/dictionaries"
import { LANGUAGES } from "../i18n/languages"

// The test run shares two cores with builds and other suites: a screen that
// draws a little late is not a fault, one that never draws still fails.
configure({ asyncUtilTimeout: 5000 })

// Screens switch languages at once in tests: every dictionary is loaded up front.
await Promise.all(LANGUAGES.map(loadDictionary))
