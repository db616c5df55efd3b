// Tags: named, coloured marks on items. Writes address a tag by its name,
// except the colour, which goes by id.
import { callRpc, callRpcValue, rowsOf } from "./rpc"

export interface Tag {
  id: string
  name: string
  color: string | null
  created_at: string | null
}

/** The palette a tag's colour is picked from, in the order shown. */
export const TAG_COLOURS = [
  "#ef5350",
  "#ff9800",
  "#ffca28",
  "#66bb6a",
  "#26a69a",
  "#42a5f5",
  "#5c6bc0",
  "#ab47bc",
  "#8d6e63",
  "#78909c",
] as const

/** Per tag id: how many items of each type carry it. */
export type TagCounts = Record<string, Record<string, number>>

function toTag(r: Partial<Tag> & { id: string }): Tag {
  return { id: r.id, name: r.name ?? "", color: r.color ?? null, created_at: r.created_at ?? null }
}

export async function listTags(): Promise<Tag[]> {
  return rowsOf<Tag>(await callRpcValue("list_tags")).map(toTag)
}

export async function itemTags(item: string): Promise<Tag[]> {
  return rowsOf<Tag>(await callRpcValue("item_tags_of", { p_item: item })).map(toTag)
}

export async function tagTypeCounts(): Promise<TagCounts> {
  const rows = rowsOf<{ tag_id: string | null; item_type: string | null; cnt: number | string | null }>(
    await callRpcValue("tag_type_counts"),
  )
  const out: TagCounts = {}
  for (const r of rows) {
    if (!r.tag_id || !r.item_type) continue
    const perType = (out[r.tag_id] ??= {})
    // bigint counts may come as text
    perType[r.item_type] = (perType[r.item_type] ?? 0) + Number(r.cnt ?? 0)
  }
  return out
}

/** Puts the tag of that name on the item, creating it with the colour when there is none. */
export function tagItem(item: string, name: string, color: string | null = null): Promise<void> {
  return callRpc("tag_item", { p_item: item, p_name: name, p_color: color })
}

export function untagItem(item: string, name: string): Promise<void> {
  return callRpc("untag_item", { p_item: item, p_name: name })
}

export function renameTag(oldName: string, newName: string): Promise<void> {
  return callRpc("rename_tag", { p_old: oldName, p_new: newName })
}

export function deleteTag(name: string): Promise<void> {
  return callRpc("delete_tag", { p_name: name })
}

export function setTagColor(id: string, color: string): Promise<void> {
  return callRpc("set_tag_color", { p_tag: id, p_color: color })
}

/** A new tag of the caller's; a name already used (in any case) is refused. */
export function createTag(name: string, color: string | null): Promise<string> {
  return callRpcValue("create_tag", { p_name: name, p_color: color })
}
