// Reads and writes of items themselves.
import type { AccessLevel } from "./levels"
import { callRpc, callRpcValue, firstRow, rowsOf } from "./rpc"

export interface Item {
  id: string
  type: string
  title: string | null
  body: string | null
  version: number
  created_at: string
}

export interface UpdatedAtInfo {
  at: string
  version: number
  byName: string | null
}

export interface CreatorInfo {
  userId: string
  name: string | null
  isMe: boolean
}

const ITEM_ID = /^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$/i

/** Whether a text can name an item at all (items are named by UUIDs). */
export function isItemId(id: string): boolean {
  return ITEM_ID.test(id)
}

/** The database's refusal of a text that is no valid id ("invalid input syntax for type uuid"). */
function isInvalidIdAnswer(error: unknown): boolean {
  return typeof error === "object" && error !== null && (error as { code?: unknown }).code === "22P02"
}

/**
 * The item, or null when it does not exist or the user may not see it. An
 * address such as "/item/abc" names no item either: it is not found, never a
 * database error.
 */
export async function getItem(id: string): Promise<Item | null> {
  if (!isItemId(id)) return null
  try {
    return firstRow<Item>(await callRpcValue("get_item", { p_id: id }))
  } catch (e) {
    if (isInvalidIdAnswer(e)) return null
    throw e
  }
}

/** Saves title and body against the version last seen; answers the new version. */
export async function updateItem(
  id: string,
  expectedVersion: number,
  title: string,
  body: string | null,
): Promise<number> {
  return await callRpcValue("update_item", {
    p_id: id,
    p_expected_version: expectedVersion,
    p_title: title,
    p_body: body,
  })
}

/** Creates an item and answers its id; the body is sent only when given. */
export async function createItem(type: string, title: string, body?: string | null): Promise<string> {
  const params = body === undefined ? { p_type: type, p_title: title } : { p_type: type, p_title: title, p_body: body }
  return await callRpcValue("create_item", params)
}

/** Creates an item and, when a container is given, puts it inside. */
export async function createInContainer(type: string, title: string, container?: string | null): Promise<string> {
  const id = await createItem(type, title)
  if (container) await callRpc("add_belongs_to", { p_item: id, p_container: container })
  return id
}

/** The user's level on each item; items without a level are absent. */
export async function myLevels(ids: readonly string[]): Promise<Record<string, AccessLevel>> {
  if (ids.length === 0) return {}
  const rows = rowsOf<{ item_id: string; level: AccessLevel }>(await callRpcValue("my_levels", { p_ids: ids }))
  const out: Record<string, AccessLevel> = {}
  for (const r of rows) out[r.item_id] = r.level
  return out
}

export async function itemCreators(ids: readonly string[]): Promise<Record<string, CreatorInfo>> {
  if (ids.length === 0) return {}
  const rows = rowsOf<{ item_id: string; user_id: string; name: string | null; is_me: boolean }>(
    await callRpcValue("item_creators", { p_ids: ids }),
  )
  const out: Record<string, CreatorInfo> = {}
  for (const r of rows) out[r.item_id] = { userId: r.user_id, name: r.name ?? null, isMe: Boolean(r.is_me) }
  return out
}

export async function listMyUpdatedAt(ids: readonly string[]): Promise<Record<string, UpdatedAtInfo>> {
  if (ids.length === 0) return {}
  const rows = rowsOf<{ item_id: string; updated_at: string; version: number; updated_by_name: string | null }>(
    await callRpcValue("list_my_updated_at", { p_ids: ids }),
  )
  const out: Record<string, UpdatedAtInfo> = {}
  for (const r of rows) {
    out[r.item_id] = { at: r.updated_at, version: r.version, byName: r.updated_by_name ?? null }
  }
  return out
}
