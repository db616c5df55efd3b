// What the application layout adds inside the mobile app; loaded only there.
// Files shared in are offered by the files section's new-file dialog.
import { useKeyboardCaret, useBackKey, useSharedFilesIn, useStatusBar } from "./mobileShellHooks"
import { hostPlatform } from "./platform"

export function MobileShell() {
  const platform = hostPlatform()
  useStatusBar(platform)
  useBackKey(platform)
  useSharedFilesIn()
  useKeyboardCaret()
  return null
}
