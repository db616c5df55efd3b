import { isNativeHost } from "./platform"

function openInWindow(url: string): void {
  try {
    window.open(url, "_blank", "noopener,noreferrer")
  } catch {
    // A blocked pop-up leaves the user where they are.
  }
}

/**
 * Opens an outside address away from the application's own window. In the
 * mobile app a web view usually ignores window.open, so the address goes to
 * the platform's in-app browser; only when that fails is window.open tried.
 */
export function openExternal(url: string): void {
  if (!isNativeHost()) {
    openInWindow(url)
    return
  }
  import("./mobileBridge").then(({ plugins }) => plugins.openInAppBrowser(url)).catch(() => openInWindow(url))
}
