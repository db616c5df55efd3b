// What the application layout adds inside the mobile app; loaded only there.
import { useKeyboardCaret, useBackKey, useSharedFilesIn, useStatusBar } from "./mobileShellHooks"
import { hostPlatform } from "./platform"
import { SharedFilesOffer } from "./SharedFilesOffer"

export function MobileShell() {
  const platform = hostPlatform()
  useStatusBar(platform)
  useBackKey(platform)
  useSharedFilesIn()
  useKeyboardCaret()
  return <SharedFilesOffer />
}
