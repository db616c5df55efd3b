// The polled sets of changed and commented items, for the markers on rows and
// in the navigation.
import { useQuery } from "@tanstack/react-query"
import { callRpcValue, rowsOf } from "../../data/rpc"
import { freshness, queryKey } from "../../data/queryKeys"
import { useShowChanged } from "../../prefs"
import { useSession } from "../../session/SessionProvider"

export interface ActivityRow {
  id: string
  item_type: string
}

export interface ActivitySet {
  set: ReadonlySet<string>
  /** Number of items per item type. */
  counts: Readonly<Record<string, number>>
}

export function toActivitySet(rows: readonly ActivityRow[]): ActivitySet {
  const set = new Set<string>()
  const counts: Record<string, number> = {}
  for (const r of rows) {
    set.add(r.id)
    counts[r.item_type] = (counts[r.item_type] ?? 0) + 1
  }
  return { set, counts }
}

const EMPTY: ActivitySet = { set: new Set(), counts: {} }

async function fetchSet(name: "changed_items" | "commented_items"): Promise<ActivitySet> {
  return toActivitySet(rowsOf<ActivityRow>(await callRpcValue(name)))
}

/** Changed items; nothing is read while the user turned the markers off. */
export function useChangedItems(): ActivitySet & { showChanged: boolean } {
  const { session } = useSession()
  const [showChanged] = useShowChanged()
  const { data } = useQuery({
    queryKey: queryKey("changedItems"),
    queryFn: () => fetchSet("changed_items"),
    enabled: !!session && showChanged,
    ...freshness("changedItems"),
  })
  return { ...(showChanged && data ? data : EMPTY), showChanged }
}

/** Items with comments the user has not read. */
export function useCommentedItems(): ActivitySet {
  const { session } = useSession()
  const { data } = useQuery({
    queryKey: queryKey("commentedItems"),
    queryFn: () => fetchSet("commented_items"),
    enabled: !!session,
    ...freshness("commentedItems"),
  })
  return data ?? EMPTY
}
