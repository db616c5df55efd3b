// Runs inline in the boot page's head, before anything is painted, so it must
// be self-contained: the build inlines this function's own source text.

export type BootMode = "light" | "dark"

interface BootWindow {
  localStorage: Pick<Storage, "getItem">
  Capacitor?: { isNativePlatform?: () => boolean }
}

/**
 * Paints the last theme's page background before the client loads. Light only
 * when the cached `ui.mode` is exactly "light": the boot page never consults
 * the system setting, it defaults to dark. Never throws.
 */
export function paintBootTheme(win: BootWindow, doc: Document): BootMode {
  let mode: BootMode = "dark"
  try {
    const raw = win.localStorage.getItem("prefs.cache")
    const cached: unknown = raw == null ? {} : JSON.parse(raw)
    if (cached != null && (cached as Record<string, unknown>)["ui.mode"] === "light") mode = "light"
  } catch (e) {
    // Unreadable storage or cache: stay dark.
  }
  try {
    const light = mode === "light"
    const root = doc.documentElement
    root.style.backgroundColor = light ? "#f7f9fc" : "#0f151c"
    root.style.setProperty("--boot-mono", light ? "#22272e" : "#ffffff")
    const meta = doc.querySelector('meta[name="theme-color"]')
    if (meta) meta.setAttribute("content", light ? "#ffffff" : "#0f151c")
    // Match the native launch screen's mark so it does not jump at hand-over.
    const cap = win.Capacitor
    if (cap && typeof cap.isNativePlatform === "function" && cap.isNativePlatform()) {
      root.style.setProperty("--boot-size", "150px")
    }
  } catch (e) {
    // The page must start whatever happens here.
  }
  return mode
}
