// How backend failures are turned into text for the user.
import { t } from "../i18n"

/** The `message` of an error object, or the value itself as text. */
export function errorMessage(e: unknown): string {
  if (typeof e === "object" && e !== null && "message" in e) {
    const m = (e as { message: unknown }).message
    if (typeof m === "string") return m
  }
  return String(e)
}

/** The backend refused a versioned write because the item changed meanwhile. */
export function isStaleVersion(e: unknown): boolean {
  return errorMessage(e).toUpperCase().includes("STALE_VERSION")
}

/** What a toast says about a failed write. */
export function userErrorText(e: unknown): string {
  return isStaleVersion(e) ? t("misc.err.staleVersion") : errorMessage(e)
}
