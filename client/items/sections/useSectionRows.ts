// A card's reads: with a host, the host's counts first tell whether there can
// be anything to read; hidden ids only while hidden items are shown.
import { keepPreviousData, useQuery } from "@tanstack/react-query"
import { queryKey } from "../../data/queryKeys"
import { callRpcValue, rowsOf } from "../../data/rpc"
import type { TreeRow } from "../../data/trees"
import { hostSectionQuery, sectionQuery } from "../registry"
import { hostCountOf, hostCountsQuery } from "./hostCounts"
import type { HostRef } from "./sectionProps"

const NO_ROWS: TreeRow[] = []

async function fetchHiddenIds(): Promise<ReadonlySet<string>> {
  return new Set(rowsOf<{ id: string }>(await callRpcValue("list_my_hidden")).map((r) => r.id))
}

export interface SectionRows {
  rows: TreeRow[]
  /** The read has answered. */
  answered: boolean
  /** On a host: known to hold nothing, by the read or by the counts. */
  knownEmpty: boolean
  hidden: ReadonlySet<string> | undefined
}

/**
 * `freshSince`: the page read the section ahead of its cards from this time
 * on (epoch ms); an answer since then is not read again as the card mounts.
 */
export function useSectionRows(
  type: string,
  host: HostRef | undefined,
  showAll: boolean,
  freshSince: number | null = null,
): SectionRows {
  const counts = useQuery({ ...hostCountsQuery(host?.id ?? ""), enabled: !!host })
  const hostCount = host && counts.data ? hostCountOf(type, counts.data) : undefined
  const skipRead = !!host && hostCount === 0 && !showAll
  // Hidden items are not counted, so showing them needs the read whatever the counts say.
  const mayRead = !host || showAll || (hostCount !== undefined && hostCount > 0)
  const read = useQuery({
    ...(host ? hostSectionQuery(type, host.id, showAll) : sectionQuery(type, showAll)),
    enabled: mayRead,
    placeholderData: keepPreviousData,
    refetchOnMount: freshSince === null ? true : (q) => q.state.dataUpdatedAt < freshSince,
  })
  const hidden = useQuery({
    queryKey: queryKey("hidden"),
    queryFn: fetchHiddenIds,
    enabled: showAll,
    staleTime: 60_000,
  })
  const answered = read.isSuccess
  return {
    rows: skipRead ? NO_ROWS : (read.data ?? NO_ROWS),
    answered,
    knownEmpty: !!host && (answered || skipRead),
    hidden: showAll ? hidden.data : undefined,
  }
}
