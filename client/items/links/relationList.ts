// The relations between a panel's host and each of its rows: what the small
// icons before a row show and which link its unlink button removes.
import { queryOptions } from "@tanstack/react-query"
import { freshness, queryKey } from "../../data/queryKeys"
import { relationDir, type RelationDir } from "../../data/relations"
import { callRpcValue, rowsOf } from "../../data/rpc"

/**
 * One relation between the host and a row, seen from the row: "out" when the
 * row is the `from_id` end (a note inside the host project), "in" when the
 * row is the `to_id` end (the folder the host sits in).
 */
export interface RowRelation {
  kind: string
  dir: RelationDir
}

/** Per row id, every relation between that row and the host. */
export type HostRelations = Readonly<Record<string, readonly RowRelation[]>>

export async function readHostRelations(host: string, ids: readonly string[]): Promise<HostRelations> {
  if (ids.length === 0) return {}
  const rows = rowsOf<{ item_id: string; kind: string; dir: string }>(
    await callRpcValue("list_my_relations", { p_host: host, p_ids: ids }),
  )
  const out: Record<string, RowRelation[]> = {}
  for (const r of rows) {
    ;(out[r.item_id] ??= []).push({ kind: r.kind, dir: relationDir(r.dir) })
  }
  return out
}

export function hostRelationsQuery(host: string, ids: readonly string[]) {
  const key = queryKey("hostRelations", host, ids)
  // The key holds the ids sorted; read the same set it names.
  const sorted = key[2]
  return queryOptions({
    queryKey: key,
    queryFn: () => readHostRelations(host, sorted),
    ...freshness("hostRelations"),
  })
}

const byKind = (a: RowRelation, b: RowRelation) => (a.kind < b.kind ? -1 : a.kind > b.kind ? 1 : 0)

/**
 * The relation list of a row: the host relations read for it, plus the row's
 * own relation from the tree read when its kind is not among them yet (the
 * relations may not have arrived), sorted by kind name. Both are seen from
 * the row.
 */
export function relationList(
  hostRelations: readonly RowRelation[] | undefined,
  own: { rel_kind: string | null; rel_dir: string | null },
): RowRelation[] {
  const list = [...(hostRelations ?? [])]
  if (own.rel_kind && !list.some((r) => r.kind === own.rel_kind)) {
    list.push({ kind: own.rel_kind, dir: relationDir(own.rel_dir) })
  }
  return list.sort(byKind)
}

/** The relation an unlink removes: the first that is not an embedding (the note editor owns those). */
export function removableRelation(list: readonly RowRelation[]): RowRelation | null {
  return list.find((r) => r.kind !== "embedded_in") ?? null
}

export function removableKind(list: readonly RowRelation[]): string | null {
  return removableRelation(list)?.kind ?? null
}
