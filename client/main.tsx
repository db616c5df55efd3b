import { StrictMode } from "react"
import { createRoot } from "react-dom/client"
import "./boot/main.css"
import { missingSettings } from "./boot/settings"
import { SettingsErrorScreen } from "./boot/SettingsErrorScreen"
import { interceptExternalLinks, isAppleMobile, paintStartBackground } from "./boot/startup"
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
if (missing.length > 0) {
  root.render(
    <StrictMode>
      <SettingsErrorScreen names={missing} mode={mode} />
    </StrictMode>,
  )
} else {
  void import("./boot/Application").then(async ({ Application, languageReady }) => {
    // Texts in a language other than English come in their own chunk.
    await languageReady()
    root.render(
      <StrictMode>
        <Application />
      </StrictMode>,
    )
  })
}
