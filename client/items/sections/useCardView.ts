// A card's own view state (search, sort, toggles) and the nodes it shows.
import { useQuery } from "@tanstack/react-query"
import { useMemo, useState } from "react"
import { updatedAtQuery } from "../../data/queries"
import { buildFolderTree, buildSameTypeForest, splitHostRows, type TreeNode, type TreeRow } from "../../data/trees"
import type { SectionSpec } from "../registry"
import type { HostRef } from "./sectionProps"
import {
  effectiveSearch,
  flatMatches,
  flattenTree,
  nodeComparator,
  reduceToIds,
  sortTree,
  treeIds,
  type SortDir,
  type SortField,
} from "./treeView"

export function useCardState(spec: SectionSpec) {
  const [search, setSearch] = useState("")
  const [sort, setSort] = useState<SortField | null>(spec.sorts[0] ?? null)
  const [dir, setDir] = useState<SortDir>(spec.defaultDir)
  const [orphansOnly, setOrphansOnly] = useState(false)
  const [pendingOn, setPendingOn] = useState(true)
  const [ownHidden, setOwnHidden] = useState(false)
  const [descendants, setDescendants] = useState(true)
  const [linksOn, setLinksOn] = useState(false)
  const [detailsOn, setDetailsOn] = useState(false)
  return {
    search,
    setSearch,
    sort,
    setSort,
    dir,
    setDir,
    orphansOnly,
    setOrphansOnly,
    pendingOn,
    setPendingOn,
    ownHidden,
    setOwnHidden,
    descendants,
    setDescendants,
    linksOn,
    setLinksOn,
    detailsOn,
    setDetailsOn,
  }
}

export type CardState = ReturnType<typeof useCardState>

interface Built {
  tree: TreeNode[]
  /** Projects and spaces on a host of their own type: the host's containers, listed first. */
  up: TreeNode[]
}

function build(type: string, spec: SectionSpec, rows: readonly TreeRow[], host: HostRef | undefined): Built {
  if (spec.shape === "forest") {
    if (host) {
      const split = splitHostRows(rows, type, host.type)
      return { tree: split.down, up: split.up }
    }
    return { tree: buildSameTypeForest(rows), up: [] }
  }
  return { tree: buildFolderTree(rows), up: [] }
}

export interface ViewInput {
  type: string
  spec: SectionSpec
  rows: readonly TreeRow[]
  host: HostRef | undefined
  /** The page's search text, which the card's own text overrides. */
  filter: string | undefined
  /** Only these ids are shown (a share list or a selection). */
  keep: ReadonlySet<string> | undefined
}

/** The nodes the card shows: `up` above a divider, then `shown`. */
export function useCardView(s: CardState, { type, spec, rows, host, filter, keep }: ViewInput) {
  const built = useMemo(() => build(type, spec, rows, host), [type, spec, rows, host])
  const allIds = useMemo(() => treeIds([...built.up, ...built.tree]), [built])
  const sortByUpdate = s.sort === "updated"
  const updated = useQuery({ ...updatedAtQuery(allIds), enabled: sortByUpdate && allIds.length > 0 })
  const search = effectiveSearch(s.search, filter)

  const { shown, up } = useMemo(() => {
    const cmp = s.sort ? nodeComparator(s.sort, s.dir, sortByUpdate ? (updated.data ?? {}) : {}) : null
    const sorted = cmp ? sortTree(built.tree, cmp) : built.tree
    const sortedUp = cmp ? sortTree(built.up, cmp) : built.up
    if (keep) {
      const base = search !== "" ? flatMatches(sorted, search, false) : sorted
      return { shown: reduceToIds(base, keep), up: [] }
    }
    if (!host) {
      const flat = search !== "" || s.orphansOnly
      return { shown: flat ? flatMatches(sorted, search, s.orphansOnly) : sorted, up: [] }
    }
    if (search !== "") return { shown: flatMatches([...sortedUp, ...sorted], search, false), up: [] }
    if (s.descendants) return { shown: sorted, up: sortedUp }
    const linked = flattenTree(built.tree)
      .filter((n) => n.rel_kind)
      .map((n) => ({ ...n, children: [] }))
    return { shown: cmp ? sortTree(linked, cmp) : linked, up: sortedUp }
  }, [built, s.sort, s.dir, s.orphansOnly, s.descendants, sortByUpdate, updated.data, keep, host, search])

  return { shown, up, search }
}
