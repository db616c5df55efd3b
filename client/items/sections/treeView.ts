// What a section card makes of its tree before drawing it: search, sorting,
// the flat list, the reduced trees of the select and access modes, which
// folders must show their children, and when the card counts as empty.
import { isFolderType } from "../../data/itemTypes"
import type { UpdatedAtInfo } from "../../data/items"
import type { TreeNode } from "../../data/trees"

export type SortField = "urgency" | "name" | "created" | "completed" | "updated" | "subject"
export type SortDir = "asc" | "desc"

/** The search text a card applies: its own when not blank, else the page's; trimmed, lower case. */
export function effectiveSearch(own: string, outer: string | undefined): string {
  const mine = own.trim()
  return (mine !== "" ? mine : (outer ?? "").trim()).toLowerCase()
}

/** Whether a title matches an effective search text; an untitled item matches only the empty text. */
export function matchesSearch(title: string | null | undefined, search: string): boolean {
  if (search === "") return true
  if (!title) return false
  return title.toLowerCase().includes(search)
}

const collator = new Intl.Collator("ru")

export type NodeCompare = (a: TreeNode, b: TreeNode) => number

function textCompare(x: string, y: string): number {
  return x < y ? -1 : x > y ? 1 : 0
}

/**
 * Folders first whatever the direction; then the chosen date when sorting by
 * one; then titles under Russian collation, in the chosen direction.
 */
export function nodeComparator(
  field: SortField,
  dir: SortDir,
  updated: Readonly<Record<string, UpdatedAtInfo>> = {},
): NodeCompare {
  const sign = dir === "desc" ? -1 : 1
  return (a, b) => {
    const fa = isFolderType(a.type)
    const fb = isFolderType(b.type)
    if (fa !== fb) return fa ? -1 : 1
    if (field === "updated") {
      const c = textCompare(updated[a.id]?.at ?? "", updated[b.id]?.at ?? "")
      if (c !== 0) return sign * c
    } else if (field === "created") {
      const c = textCompare(a.created_at ?? "", b.created_at ?? "")
      if (c !== 0) return sign * c
    }
    return sign * collator.compare(a.title ?? "", b.title ?? "")
  }
}

/**
 * A sorted copy of the tree: roots and every children list. The rows' own
 * objects are left alone (the cache holds them); a node standing under
 * several folders is sorted once and shared again in the copy.
 */
export function sortTree(roots: readonly TreeNode[], cmp: NodeCompare): TreeNode[] {
  const done = new Map<TreeNode, TreeNode>()
  const copy = (n: TreeNode): TreeNode => {
    const seen = done.get(n)
    if (seen) return seen
    const out: TreeNode = { ...n, children: [] }
    done.set(n, out)
    out.children = n.children.map(copy).sort(cmp)
    return out
  }
  return roots.map(copy).sort(cmp)
}

/**
 * Depth-first, each parent before its children, each item once: an item
 * inside two folders is listed where it is met first.
 */
export function flattenTree(roots: readonly TreeNode[]): TreeNode[] {
  const out: TreeNode[] = []
  const seen = new Set<string>()
  const walk = (nodes: readonly TreeNode[]) => {
    for (const n of nodes) {
      if (seen.has(n.id)) continue
      seen.add(n.id)
      out.push(n)
      walk(n.children)
    }
  }
  walk(roots)
  return out
}

/** The flat list of a searching card: matches of the search text (and orphans only, when asked), childless. */
export function flatMatches(sorted: readonly TreeNode[], search: string, orphansOnly: boolean): TreeNode[] {
  return flattenTree(sorted)
    .filter((n) => matchesSearch(n.title, search) && (!orphansOnly || n.is_orphan))
    .map((n) => (n.children.length === 0 ? n : { ...n, children: [] }))
}

/** The tree cut down to the given ids and the folders that lead to them. */
export function reduceToIds(roots: readonly TreeNode[], keep: ReadonlySet<string>): TreeNode[] {
  const memo = new Map<TreeNode, TreeNode | null>()
  const cut = (n: TreeNode): TreeNode | null => {
    if (memo.has(n)) return memo.get(n) as TreeNode | null
    memo.set(n, null) // a cycle cannot reach here, but never loop if one did
    const children = n.children.map(cut).filter((c): c is TreeNode => c !== null)
    const out = keep.has(n.id) || children.length > 0 ? { ...n, children } : null
    memo.set(n, out)
    return out
  }
  return roots.map(cut).filter((c): c is TreeNode => c !== null)
}

/** Folders whose subtree holds a flagged item: they show their children even when closed. */
export function foldersHoldingFlagged(roots: readonly TreeNode[], flagged: ReadonlySet<string>): Set<string> {
  const out = new Set<string>()
  if (flagged.size === 0) return out
  const memo = new Map<string, boolean>()
  const holds = (n: TreeNode): boolean => {
    const known = memo.get(n.id)
    if (known !== undefined) return known
    memo.set(n.id, false)
    let found = false
    for (const c of n.children) {
      // every child is walked, so deeper folders are marked too
      const below = holds(c)
      if (below || flagged.has(c.id)) found = true
    }
    memo.set(n.id, found)
    if (found) out.add(n.id)
    return found
  }
  for (const r of roots) holds(r)
  return out
}

/** Every id in the tree, each once. */
export function treeIds(roots: readonly TreeNode[]): string[] {
  return flattenTree(roots).map((n) => n.id)
}

export interface EmptyInput {
  /** Access mode: how many items are shared (undefined outside access mode). */
  sharedCount?: number
  search: string
  host: boolean
  /** Without host: the read answered successfully. */
  answered: boolean
  /** Without host: rows in the answer. */
  rowCount: number
  /** Host mode: the list is known empty. */
  knownEmpty: boolean
  /** Host mode: nothing is shown. */
  showsNothing: boolean
  pendingOn: boolean
  /** Pending offers of the card's type that are not hidden. */
  pendingCount: number
}

/** Whether a card gives way to its chip (or disappears). Orphans-only never empties a card. */
export function cardIsEmpty(x: EmptyInput): boolean {
  if (x.sharedCount !== undefined) return x.sharedCount === 0
  if (x.search !== "") return false
  const nothing = x.host ? x.knownEmpty && x.showsNothing : x.answered && x.rowCount === 0
  if (!nothing) return false
  return !(!x.host && x.pendingOn && x.pendingCount > 0)
}

/** The text of a card that shows nothing. */
export function emptyTextKey(search: string, orphansOnly: boolean, emptyKey: string): string {
  if (search !== "") return "sec.common.notFound"
  if (orphansOnly) return "sec.common.noOrphans"
  return emptyKey
}

/** Link counts: id → item type → number of distinct linked items. */
export type LinkCounts = Record<string, Record<string, number>>

/**
 * Counts, for each of the ids, the items linked to it, per type. A relation
 * with both ends among the ids counts for both; relations of an item with
 * itself and ends whose type was not read are left out; an item linked twice
 * (say contained and connected) counts once.
 */
export function countLinks(
  ids: readonly string[],
  relations: readonly { from_id: string; to_id: string }[],
  types: readonly { id: string; type: string }[],
): LinkCounts {
  const wanted = new Set(ids)
  const typeOf = new Map(types.map((r) => [r.id, r.type]))
  const others = new Map<string, Set<string>>()
  const add = (id: string, other: string) => {
    let s = others.get(id)
    if (!s) others.set(id, (s = new Set()))
    s.add(other)
  }
  for (const r of relations) {
    if (r.from_id === r.to_id) continue
    if (wanted.has(r.from_id)) add(r.from_id, r.to_id)
    if (wanted.has(r.to_id)) add(r.to_id, r.from_id)
  }
  const out: LinkCounts = {}
  for (const [id, set] of others) {
    for (const other of set) {
      const type = typeOf.get(other)
      if (type === undefined) continue
      const per = (out[id] ??= {})
      per[type] = (per[type] ?? 0) + 1
    }
  }
  return out
}

/** The ends whose types the second read asks for. */
export function countedEnds(
  ids: readonly string[],
  relations: readonly { from_id: string; to_id: string }[],
): string[] {
  const wanted = new Set(ids)
  const ends = new Set<string>()
  for (const r of relations) {
    if (r.from_id === r.to_id) continue
    if (wanted.has(r.from_id)) ends.add(r.to_id)
    if (wanted.has(r.to_id)) ends.add(r.from_id)
  }
  return [...ends].sort()
}

export function totalLinks(per: Readonly<Record<string, number>> | undefined): number {
  if (!per) return 0
  let n = 0
  for (const v of Object.values(per)) n += v
  return n
}
