// Backend procedures start their messages with a code word ("NAME_TAKEN: ...")
// meant for programs; the people pages show the rest of the sentence.
import { errorMessage } from "../data/errors"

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
