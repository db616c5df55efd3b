// The mobile app's adaptations that live as long as the application layout:
// status bar, back key, files shared into the app and the on-screen keyboard.
// Their code is loaded only inside the mobile app; elsewhere this renders nothing.
import { lazy, Suspense } from "react"
import { isNativeHost } from "./platform"

const MobileShell = lazy(() => import("./MobileShell").then((m) => ({ default: m.MobileShell })))

export function MobileShellHooks() {
  if (!isNativeHost()) return null
  return (
    <Suspense fallback={null}>
      <MobileShell />
    </Suspense>
  )
}
