// The administration page's read of every account and its approval switch.
import { queryOptions, type QueryClient } from "@tanstack/react-query"
import { invalidateKeys, queryKey } from "../../data/queryKeys"
import { callRpc, callRpcValue, rowsOf } from "../../data/rpc"
import type { AdminUsageRow } from "./adminRows"

export async function fetchAdminUsage(): Promise<AdminUsageRow[]> {
  return rowsOf<AdminUsageRow>(await callRpcValue("admin_usage_stats"))
}

export function adminUsageQuery() {
  return queryOptions({ queryKey: queryKey("adminUsage"), queryFn: fetchAdminUsage })
}

export async function setUserApproved(user: string, approved: boolean): Promise<void> {
  await callRpc("set_user_approved", { p_user: user, p_approved: approved })
}

export function invalidateAdminUsage(client: QueryClient): Promise<void> {
  return invalidateKeys(client, "adminUsage")
}
