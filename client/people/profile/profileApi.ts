// The profile page's reads and writes: own usage figures, the display name,
// and the sign-in e-mail and password at the authentication service.
import { queryOptions } from "@tanstack/react-query"
import { backend } from "../../data/backend"
import { queryKey } from "../../data/queryKeys"
import { callRpc, callRpcValue, firstRow } from "../../data/rpc"
import { updatePassword } from "../../session/authApi"
import { emailReturnAddress } from "../../session/returnAddress"
import { usageFromRow, type UsageStats } from "./usage"

export type { UsageStats }

export async function fetchMyUsage(): Promise<UsageStats> {
  return usageFromRow(firstRow(await callRpcValue("my_usage_stats")))
}

export function usageStatsQuery() {
  return queryOptions({ queryKey: queryKey("usageStats"), queryFn: fetchMyUsage })
}

export async function saveDisplayName(name: string): Promise<void> {
  await callRpc("set_display_name", { p_name: name.trim() })
}

/** Asks the authentication service to mail a confirmation link to the new address. */
export async function requestEmailChange(email: string): Promise<void> {
  const { error } = await backend.auth.updateUser({ email: email.trim() }, { emailRedirectTo: emailReturnAddress() })
  if (error) throw error
}

export async function changePassword(password: string): Promise<void> {
  const failure = await updatePassword(password)
  if (failure !== null) throw new Error(failure)
}
