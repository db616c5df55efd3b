import { configure } from "@testing-library/react"
import "./dictionariesSetup"

// The test run shares two cores with builds and other suites: a screen that
// draws a little late is not a fault, one that never draws still fails.
configure({ asyncUtilTimeout: 5000 })
