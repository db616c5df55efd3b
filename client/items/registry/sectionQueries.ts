// The section reads of every type, built one way from the type's read: the
// query options with and without a host, and what a section's writes make stale.
import { queryOptions, type QueryClient } from "@tanstack/react-query"
import { invalidateKeys, invalidateSectionKeys, keyPrefix, sectionHostKey, sectionKey } from "../../data/queryKeys"
import { callRpcValue, rowsOf } from "../../data/rpc"
import type { RpcName } from "../../data/rpcCatalogue"
import type { TreeRow } from "../../data/trees"
import type { SectionRead } from "./itemType"
import { sectionType } from "./registry"

function readOf(type: string): SectionRead {
  const d = sectionType(type)
  if (!d) throw new Error(`no section for ${type}`)
  return d.section.read
}

async function runRead(read: SectionRead, showAll: boolean, host?: string): Promise<TreeRow[]> {
  const params: Record<string, unknown> = read.params ? read.params(showAll, host) : { p_show_all: showAll }
  if (!read.params && host !== undefined) params.p_host = host
  const call = callRpcValue as (name: RpcName, p: Record<string, unknown>) => Promise<unknown>
  const rows = rowsOf<Record<string, unknown>>(await call(host === undefined ? read.rpc : read.hostRpc, params))
  return read.toRow ? rows.map(read.toRow) : (rows as unknown as TreeRow[])
}

/** A section's rows without host. */
export function sectionQuery(type: string, showAll: boolean) {
  const read = readOf(type)
  return queryOptions({ queryKey: sectionKey(read.keys, showAll), queryFn: () => runRead(read, showAll) })
}

/** A section's rows linked to a host. */
export function hostSectionQuery(type: string, host: string, showAll: boolean) {
  const read = readOf(type)
  return queryOptions({
    queryKey: sectionHostKey(read.keys, host, showAll),
    queryFn: () => runRead(read, showAll, host),
  })
}

/** After a write of the section: its reads with and without host, its further keys, and the host counts. */
export async function invalidateSection(client: QueryClient, type: string): Promise<void> {
  const read = readOf(type)
  const more = (read.alsoStale ?? []).map(([name, ...args]) =>
    client.invalidateQueries({
      queryKey: (keyPrefix as (n: string, ...a: unknown[]) => readonly unknown[])(name, ...args),
    }),
  )
  await Promise.all([invalidateSectionKeys(client, read.keys), ...more, invalidateKeys(client, "hostCounts")])
}
