// The account's own reads: whether a display name is free, and the status
// that decides between the moderation notice and the application.
import { callRpcValue, firstRow } from "../data/rpc"

export interface AccountStatus {
  approved: boolean
  is_admin: boolean
  display_name: string | null
  email: string | null
}

/** True only when the backend answers exactly true. Failures throw. */
export async function displayNameAvailable(name: string): Promise<boolean> {
  const answer = await callRpcValue("display_name_available", { p_name: name })
  return answer === true
}

/** The first row of `my_status`, or null when it has none. */
export async function fetchMyStatus(): Promise<AccountStatus | null> {
  return firstRow<AccountStatus>(await callRpcValue("my_status"))
}
