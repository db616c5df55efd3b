import { isNativeApp } from "../mobile/platform"
import type { ThemeMode } from "./palette"

interface PreferencesPlugin {
  set?: (options: { key: string; value: string }) => unknown
}

/** In the mobile app, leaves the mode where the native wrapper reads it; failures are ignored. */
export function storeMobileThemeMode(mode: ThemeMode): void {
  if (!isNativeApp()) return
  try {
    const cap = (window as unknown as { Capacitor?: { Plugins?: { Preferences?: PreferencesPlugin } } }).Capacitor
    const prefs = cap?.Plugins?.Preferences
    if (typeof prefs?.set !== "function") return
    const result = prefs.set({ key: "themeMode", value: mode })
    if (result && typeof (result as Promise<unknown>).then === "function") {
      ;(result as Promise<unknown>).then(
        () => undefined,
        () => undefined,
      )
    }
  } catch {
    // the wrapper keeps its previous mode
  }
}
