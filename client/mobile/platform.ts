// The mobile wrapper's native bridge, as far as start-up needs it. Every call
// is guarded: in browsers and the desktop host the bridge is absent and these
// quietly do nothing.

interface CapacitorLike {
  isNativePlatform?: () => boolean
  Plugins?: Record<string, Record<string, unknown> | undefined>
}

function bridge(): CapacitorLike | undefined {
  try {
    return (window as unknown as { Capacitor?: CapacitorLike }).Capacitor
  } catch {
    return undefined
  }
}

/** True only inside the mobile app, when the bridge reports a native platform. */
export function isNativeApp(): boolean {
  try {
    return bridge()?.isNativePlatform?.() === true
  } catch {
    return false
  }
}

/** Hides the native launch screen; a missing plug-in or a refusal is ignored. */
export function hideLaunchScreen(): void {
  try {
    const hide = bridge()?.Plugins?.SplashScreen?.hide
    if (typeof hide !== "function") return
    const result: unknown = hide.call(bridge()?.Plugins?.SplashScreen)
    if (result && typeof (result as Promise<unknown>).catch === "function") {
      ;(result as Promise<unknown>).catch(() => {})
    }
  } catch {
    // Nothing to hide.
  }
}
