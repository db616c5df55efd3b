// How failures are turned into text for the user. Backend procedures start
// their messages with a code word ("NAME_TAKEN: ...") meant for programs;
// some screens show only the rest of the sentence.
import { t } from "../i18n"

/** The `message` of an error object, or the value itself as text. */
export function errorMessage(e: unknown): string {
  if (typeof e === "object" && e !== null && "message" in e && typeof e.message === "string") return e.message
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

const CODE_PREFIX = /^[A-Z_]+:\s*/

/** The message without a leading code of capital letters and underscores, its colon and the spaces after it. */
export function withoutErrorCode(message: string): string {
  const rest = message.replace(CODE_PREFIX, "")
  // A bare code says more than an empty notice.
  return rest === "" ? message : rest
}

/** What an error notice of the profile page says about a failure. */
export function errorTextWithoutCode(e: unknown): string {
  return withoutErrorCode(errorMessage(e))
}
