// The calls of the trash: what the user gave up and can still restore,
// taking it back, and deleting it for good.
import { queryOptions, type QueryClient } from "@tanstack/react-query"
import { invalidateKeys, queryKey } from "../../data/queryKeys"
import { callRpc, callRpcValue, rowsOf } from "../../data/rpc"
import { invalidateSection, sectionType } from "../registry"

export interface TrashRow {
  id: string
  type: string
  title: string | null
  days_left: number
}

export async function readTrash(): Promise<TrashRow[]> {
  return rowsOf<TrashRow>(await callRpcValue("list_trash"))
}

export function trashQuery() {
  return queryOptions({ queryKey: queryKey("trash"), queryFn: readTrash })
}

export function restoreFromTrash(id: string): Promise<void> {
  return callRpc("reactivate_owner", { p_scope: id })
}

export function deleteForGood(id: string): Promise<void> {
  return callRpc("finalize_renounce", { p_scope: id })
}

/**
 * After a restore: the item is back in its section and in the panels of
 * everything linked to it, and the marks and badges may count it again.
 */
export async function invalidateRestored(client: QueryClient, row: Pick<TrashRow, "id" | "type">): Promise<void> {
  await Promise.all([
    sectionType(row.type) ? invalidateSection(client, row.type) : Promise.resolve(),
    invalidateKeys(client, "trash"),
    invalidateKeys(client, "item", row.id),
    invalidateKeys(client, "mylevel"),
    invalidateKeys(client, "mylevels"),
    invalidateKeys(client, "hostRelations"),
    invalidateKeys(client, "connections"),
    invalidateKeys(client, "neighborhood"),
    invalidateKeys(client, "hidden"),
    invalidateKeys(client, "navBadges"),
    invalidateKeys(client, "changedItems"),
    invalidateKeys(client, "importantItems"),
    invalidateKeys(client, "commentedItems"),
    invalidateKeys(client, "activityFeed"),
  ])
}

/** After a permanent delete: the item was already out of every other read. */
export function invalidateDeleted(client: QueryClient): Promise<void> {
  return invalidateKeys(client, "trash")
}
