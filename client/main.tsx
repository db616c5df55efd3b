import { StrictMode } from "react"
import { createRoot } from "react-dom/client"
import "./boot/main.css"
import { missingSettings } from "./boot/settings"
import { SettingsErrorScreen } from "./boot/SettingsErrorScreen"
import { TextsErrorScreen } from "./boot/TextsErrorScreen"
import { interceptExternalLinks, isAppleMobile, paintStartBackground } from "./boot/startup"
import { languageReady } from "./i18n/i18n"
import { openExternal } from "./mobile/openExternal"
import { isNativeApp } from "./mobile/platform"

if (isNativeApp()) interceptExternalLinks(document, openExternal)

if (isAppleMobile(navigator.userAgent)) document.documentElement.style.fontSize = "175%"

const mode = paintStartBackground(window)

const container = document.getElementById("root")
if (!container) throw new Error("the boot page has no #root element")
const root = createRoot(container)

// Without its settings the application cannot even load (the backend
// connection is made as its modules load), so say which one is missing
// instead of leaving the splash on screen.
const missing = missingSettings()
// Every language's texts come in their own chunk, fetched beside the
// application's code; the first frame waits for both.
const textsReady = languageReady()
const noTexts = <TextsErrorScreen mode={mode} reload={() => window.location.reload()} />
if (missing.length > 0) {
  void textsReady.then((ready) =>
    root.render(<StrictMode>{ready ? <SettingsErrorScreen names={missing} mode={mode} /> : noTexts}</StrictMode>),
  )
} else {
  void Promise.all([import("./boot/Application"), textsReady]).then(([{ Application }, ready]) =>
    root.render(<StrictMode>{ready ? <Application /> : noTexts}</StrictMode>),
  )
}
