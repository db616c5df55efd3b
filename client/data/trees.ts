// Turns the flat rows of the section reads into trees.
import { isFolderType } from "./itemTypes"
import { pointsUp, type RelationDir } from "./relations"

export interface TreeParent {
  id: string
  type: string
}

/** One row of a section read. Per-type extra columns ride along untouched. */
export interface TreeRow {
  id: string
  title: string | null
  item_type: string
  created_at: string
  my_level: string | null
  is_orphan: boolean
  parents: TreeParent[] | null
  rel_kind?: string | null
  /** The row's side of its relation to the host: "out" when the row is the `from_id`. */
  rel_dir?: RelationDir | null
  icon?: string | null
}

export interface TreeNode {
  id: string
  title: string | null
  type: string
  created_at: string
  my_level: string | null
  is_orphan: boolean
  rel_kind: string | null
  rel_dir: RelationDir | null
  icon?: string | null
  children: TreeNode[]
}

export interface CycleGuard {
  /** Whether the edge child → parent may be taken; an accepted edge is remembered. */
  accept: (child: string, parent: string) => boolean
}

/**
 * Refuses every edge that would make an item its own ancestor. All accepted
 * parents are remembered: an item may stand in several folders, and a cycle
 * can close through any of them, not only the last one taken.
 */
export function cycleGuard(): CycleGuard {
  const parentsOf = new Map<string, string[]>()
  return {
    accept(child, parent) {
      const seen = new Set<string>()
      const stack = [parent]
      while (stack.length > 0) {
        const cur = stack.pop() as string
        if (cur === child) return false
        if (seen.has(cur)) continue
        seen.add(cur)
        const up = parentsOf.get(cur)
        if (up) stack.push(...up)
      }
      const list = parentsOf.get(child)
      if (!list) parentsOf.set(child, [parent])
      else if (!list.includes(parent)) list.push(parent)
      return true
    },
  }
}

function makeNode(row: TreeRow): TreeNode {
  const node: TreeNode = {
    id: row.id,
    title: row.title ?? null,
    type: row.item_type,
    created_at: row.created_at,
    my_level: row.my_level ?? null,
    is_orphan: Boolean(row.is_orphan),
    rel_kind: row.rel_kind ?? null,
    rel_dir: row.rel_dir ?? null,
    children: [],
  }
  if (row.icon !== undefined) node.icon = row.icon
  return node
}

/** One node per id; a later row with the same id replaces the earlier. */
function nodesById(rows: readonly TreeRow[]): Map<string, TreeNode> {
  const nodes = new Map<string, TreeNode>()
  for (const row of rows) nodes.set(row.id, makeNode(row))
  return nodes
}

/**
 * The parents each child has been hung under so far. The same edge listed
 * twice (a repeated row or parent entry) is taken once, so an item never
 * shows twice in one folder; a child with an entry here is not a root.
 */
type Taken = Map<string, string[]>

function takeEdge(taken: Taken, child: string, parent: string): boolean {
  const list = taken.get(child)
  if (!list) taken.set(child, [parent])
  else if (list.includes(parent)) return false
  else list.push(parent)
  return true
}

/** Hangs rows under their parents in row order, for the parents that `allowed` lets through. */
function link(rows: readonly TreeRow[], nodes: Map<string, TreeNode>, allowed: (parent: TreeParent) => boolean): Taken {
  const guard = cycleGuard()
  const taken: Taken = new Map()
  for (const row of rows) {
    const child = nodes.get(row.id) as TreeNode
    for (const parent of row.parents ?? []) {
      if (!parent || typeof parent.id !== "string" || !allowed(parent)) continue
      const target = nodes.get(parent.id)
      if (!target) continue
      if (taken.get(row.id)?.includes(parent.id)) continue
      if (!guard.accept(row.id, parent.id)) continue
      takeEdge(taken, row.id, parent.id)
      target.children.push(child)
    }
  }
  return taken
}

const collator = new Intl.Collator("ru")
const compareTitles = collator.compare

/** Folders first, then by title under Russian collation; no title sorts as empty text. */
export function compareNodes(a: TreeNode, b: TreeNode): number {
  const fa = isFolderType(a.type)
  const fb = isFolderType(b.type)
  if (fa !== fb) return fa ? -1 : 1
  return compareTitles(a.title ?? "", b.title ?? "")
}

/**
 * A node with what its place among siblings is decided by, worked out once,
 * and the parents it has been hung under so far (null: a root).
 */
interface Slot {
  node: TreeNode
  folder: boolean
  title: string
  kids: Slot[] | null
  up: string[] | null
}

function compareSlots(a: Slot, b: Slot): number {
  if (a.folder !== b.folder) return a.folder ? -1 : 1
  return a.title === b.title ? 0 : compareTitles(a.title, b.title)
}

function sortedNodes(slots: Slot[]): TreeNode[] {
  if (slots.length > 1) slots.sort(compareSlots)
  const out = new Array<TreeNode>(slots.length)
  for (let i = 0; i < slots.length; i++) out[i] = slots[i].node
  return out
}

/**
 * The folder tree of a section: items nested in the folders of the same
 * answer, each list in `compareNodes` order. One pass makes the nodes, one
 * hangs them, and every list is sorted once with its keys worked out ahead.
 * The same edge listed twice (a repeated row or parent entry) is taken once,
 * so an item never shows twice in one folder.
 */
export function buildFolderTree(rows: readonly TreeRow[]): TreeNode[] {
  const slots = new Map<string, Slot>()
  for (const row of rows) {
    const node = makeNode(row)
    const folder = isFolderType(node.type)
    const before = slots.get(row.id)
    // An id is a folder when any of its rows says so; only folders take children.
    slots.set(row.id, {
      node,
      folder: folder || (before?.folder ?? false),
      title: node.title ?? "",
      kids: null,
      up: null,
    })
  }
  const guard = cycleGuard()
  for (const row of rows) {
    const parents = row.parents
    if (!parents || parents.length === 0) continue
    const child = slots.get(row.id) as Slot
    for (const parent of parents) {
      if (!parent || typeof parent.id !== "string") continue
      const target = slots.get(parent.id)
      if (!target?.folder) continue
      if (child.up?.includes(parent.id)) continue
      // Only folders hold children, so only a folder can close a loop.
      if (child.folder && !guard.accept(row.id, parent.id)) continue
      if (child.up) child.up.push(parent.id)
      else child.up = [parent.id]
      if (target.kids) target.kids.push(child)
      else target.kids = [child]
    }
  }
  const roots: Slot[] = []
  for (const slot of slots.values()) {
    if (slot.kids) slot.node.children = sortedNodes(slot.kids)
    if (!slot.up) roots.push(slot)
  }
  return sortedNodes(roots)
}

function newestFirst(a: TreeRow, b: TreeRow): number {
  const x = a.created_at ?? ""
  const y = b.created_at ?? ""
  return x < y ? 1 : x > y ? -1 : 0
}

/** Projects or spaces nested in each other, newest first at every level. */
export function buildSameTypeForest(rows: readonly TreeRow[]): TreeNode[] {
  const sorted = [...rows].sort(newestFirst)
  const nodes = nodesById(sorted)
  const taken = link(sorted, nodes, () => true)
  return [...nodes.values()].filter((n) => !taken.has(n.id))
}

export interface HostSplit {
  /** Rows below the host (or all related rows when the host is of another type). */
  down: TreeNode[]
  /** Rows the host belongs to, when the host is of the section's own type. */
  up: TreeNode[]
}

/**
 * Whether a row linked to the host stands below it. The row's relation is
 * seen from the row: a sub-project ("out") points up to the host, so it is
 * below; the host's own container ("in") is above.
 */
export function isBelowHost(node: Pick<TreeNode, "rel_kind" | "rel_dir">): boolean {
  return node.rel_kind != null && node.rel_dir != null && pointsUp(node.rel_kind, node.rel_dir)
}

/**
 * The project, space or task panel of an item page: only rows related to the
 * host, in answer order. A host of the section's own type gets them split
 * into its contents and its containers, flat.
 */
export function splitHostRows(rows: readonly TreeRow[], sectionType: string, hostType: string): HostSplit {
  const nodes = nodesById(rows)
  link(rows, nodes, (p) => p.type === sectionType)
  const kept = rows
    .filter((r) => r.rel_kind)
    .map((r) => ({ ...(nodes.get(r.id) as TreeNode), rel_kind: r.rel_kind ?? null, rel_dir: r.rel_dir ?? null }))
  if (hostType !== sectionType) return { down: kept, up: [] }
  const flat = (nodes: TreeNode[]) => nodes.map((n) => ({ ...n, children: [] }))
  return {
    down: flat(kept.filter((n) => n.rel_dir && isBelowHost(n))),
    up: flat(kept.filter((n) => n.rel_dir && !isBelowHost(n))),
  }
}
