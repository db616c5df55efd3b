// How many items of each type are linked to a host: the item page waits for
// these, and a panel reads its rows only when its count is not zero.
import { queryOptions } from "@tanstack/react-query"
import { queryKey } from "../../data/queryKeys"
import { callRpcValue, rowsOf } from "../../data/rpc"
import { sectionType } from "../registry"

export async function readHostCounts(host: string): Promise<Record<string, number>> {
  const rows = rowsOf<{ type: string; cnt: number | string }>(
    await callRpcValue("section_counts_for_host", { p_host: host }),
  )
  const out: Record<string, number> = {}
  for (const r of rows) {
    const n = Number(r.cnt)
    if (Number.isFinite(n)) out[r.type] = n
  }
  // The files panel lists folders too: its count takes theirs in.
  if (out.folder) out.file = (out.file ?? 0) + out.folder
  return out
}

export function hostCountsQuery(host: string) {
  return queryOptions({ queryKey: queryKey("hostCounts", host), queryFn: () => readHostCounts(host) })
}

/** A host's count of a section: its type plus its folder type (the files entry already holds folders). */
export function hostCountOf(type: string, counts: Readonly<Record<string, number>>): number {
  const own = counts[type] ?? 0
  const folderType = sectionType(type)?.section.folderType
  if (!folderType || type === "file") return own
  return own + (counts[folderType] ?? 0)
}
