import { PUBLIC_WEB_URL } from "../boot/settings"
import { isNativeApp } from "../mobile/platform"

/**
 * Where links in account e-mails lead back to. The mobile app's own origin is
 * not reachable from a mail client, so it uses the public web address; the
 * browser and the desktop host come back to the page they run on.
 */
export function emailReturnAddress(
  native: boolean = isNativeApp(),
  publicWebUrl: string = PUBLIC_WEB_URL,
  origin: string = window.location.origin,
): string {
  return native ? publicWebUrl : origin
}
