// The ids of the items the user has hidden.
import { useQuery } from "@tanstack/react-query"
import { queryKey } from "../../data/queryKeys"
import { callRpcValue, rowsOf } from "../../data/rpc"
import { useSession } from "../../session/SessionProvider"

const NONE: ReadonlySet<string> = new Set()

export async function fetchHiddenIds(): Promise<ReadonlySet<string>> {
  return new Set(rowsOf<{ id: string }>(await callRpcValue("list_my_hidden")).map((r) => r.id))
}

export function hiddenSetQuery() {
  return { queryKey: queryKey("hidden"), queryFn: fetchHiddenIds, staleTime: 60_000 }
}

/** The hidden set, read only while signed in; empty until it arrives. */
export function useHiddenSet(): { set: ReadonlySet<string>; loaded: boolean } {
  const { session } = useSession()
  const { data } = useQuery({ ...hiddenSetQuery(), enabled: !!session })
  return { set: data ?? NONE, loaded: data !== undefined }
}
