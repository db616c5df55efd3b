import { useQuery } from "@tanstack/react-query"
import { queryKey } from "../data/queryKeys"
import { fetchMyStatus, type AccountStatus } from "./accountApi"

export const MY_STATUS_KEY = queryKey("myStatus")

export function myStatusQuery(enabled: boolean) {
  return { queryKey: MY_STATUS_KEY, queryFn: fetchMyStatus, enabled }
}

/**
 * The signed-in account's status; read only while `enabled` (with a session).
 * A failed read ends as null, like an account without a row.
 */
export function useAccountStatus(enabled: boolean): { loading: boolean; status: AccountStatus | null } {
  const { data, isPending } = useQuery(myStatusQuery(enabled))
  return { loading: enabled && isPending, status: data ?? null }
}
