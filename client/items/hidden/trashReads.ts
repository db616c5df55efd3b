// The calls of the trash: what the user gave up and can still restore,
// taking it back, and deleting it for good.
import { queryOptions, type QueryClient } from "@tanstack/react-query"
import { invalidateEverything, invalidateKeys, queryKey } from "../../data/queryKeys"
import { callRpc, callRpcValue, rowsOf } from "../../data/rpc"
import { invalidateSection, sectionOf } from "../registry"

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

// Items that hold others: back from the trash, they are the parents of rows
// in any section again, so every read may have changed.
const holdsOthers = (type: string) => ["folder", "project", "space", "task"].includes(type) || type.endsWith("_folder")

/**
 * After a restore: the item is back in its section and in the panels of
 * everything linked to it, and the marks and badges may count it again.
 */
export async function invalidateRestored(client: QueryClient, row: Pick<TrashRow, "id" | "type">): Promise<void> {
  const section = sectionOf(row.type)?.section
  if (holdsOthers(row.type) || !section) return invalidateEverything(client)
  await Promise.all([
    invalidateSection(client, section),
    invalidateKeys(client, "trash"),
    invalidateKeys(client, "item", row.id),
    invalidateKeys(client, "mylevel"),
    invalidateKeys(client, "mylevels"),
    invalidateKeys(client, "hostRelations"),
    invalidateKeys(client, "connections"),
    invalidateKeys(client, "neighborhood"),
    invalidateKeys(client, "tagCounts"),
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
