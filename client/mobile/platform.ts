// Which host the client runs in, as far as the mobile wrapper goes. Only this
// detection ships with every start; the wrapper's plug-in code is loaded on
// demand behind it (see shellHooks.ts, openExternal.ts, downloadUrl.ts).

export type HostPlatform = "android" | "ios" | "web" | (string & {})

interface WrapperWindow {
  Capacitor?: { isNativePlatform?: () => boolean; Plugins?: Record<string, Record<string, unknown> | undefined> }
  CapacitorCustomPlatform?: { name?: unknown }
  androidBridge?: unknown
  webkit?: { messageHandlers?: Record<string, unknown> }
}

function wrapperWindow(): WrapperWindow {
  return window as unknown as WrapperWindow
}

/**
 * "android" when the wrapper's Android bridge object is present, "ios" when
 * the web view offers the wrapper's iOS message handler, otherwise "web"; a
 * custom platform object of the wrapper names itself.
 */
export function hostPlatform(win: WrapperWindow = wrapperWindow()): HostPlatform {
  try {
    const custom = win.CapacitorCustomPlatform?.name
    if (typeof custom === "string" && custom !== "") return custom
    if (win.androidBridge) return "android"
    // The desktop host's own handler has another name, so it never counts here.
    if (win.webkit?.messageHandlers?.bridge) return "ios"
  } catch {
    // A hostile or half-built global counts as a browser.
  }
  return "web"
}

/** True only inside the mobile app: the platform is not "web", or the bridge itself says native. */
export function isNativeHost(win: WrapperWindow = wrapperWindow()): boolean {
  if (hostPlatform(win) !== "web") return true
  try {
    return win.Capacitor?.isNativePlatform?.() === true
  } catch {
    return false
  }
}

/** The name the rest of the client has used all along. */
export const isNativeApp = (): boolean => isNativeHost()

/** Hides the native launch screen; a missing plug-in or a refusal is ignored. */
export function hideLaunchScreen(): void {
  try {
    const splash = wrapperWindow().Capacitor?.Plugins?.SplashScreen
    const hide = splash?.hide
    if (typeof hide !== "function") return
    const result: unknown = hide.call(splash)
    if (result && typeof (result as Promise<unknown>).catch === "function") {
      ;(result as Promise<unknown>).catch(() => {})
    }
  } catch {
    // Nothing to hide.
  }
}
