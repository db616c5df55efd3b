// Task rows as the tasks panel shows them: the urgency order, the section
// forest of subtasks, the lists of a host page, and the due-soon, overdue and
// high-priority tests. No React here: the panel and its tests share these.
import { cycleGuard, isBelowHost, type TreeNode, type TreeParent } from "../../data/trees"
import type { RelationDir } from "../../data/relations"

export type TaskStatus = "todo" | "in_progress" | "done" | "cancelled"

/** The statuses in the order every menu offers them. */
export const TASK_STATUSES: readonly TaskStatus[] = ["todo", "in_progress", "done", "cancelled"]

/** One row of `list_my_tasks`. */
export interface TaskRowData {
  id: string
  title: string | null
  item_type?: string
  version: number
  created_at: string
  my_level: string | null
  is_orphan: boolean
  parents: TreeParent[] | null
  rel_kind?: string | null
  rel_dir?: RelationDir | null
  status: string | null
  priority: number | null
  due_at: string | null
  completed_at: string | null
}

/** A task in a tree: a tree node (so the shared tree draws it) with the task's own fields. */
export interface TaskNode extends TreeNode {
  status: string | null
  priority: number | null
  due_at: string | null
  version: number
  completed_at: string | null
  children: TaskNode[]
}

export function isClosed(status: string | null | undefined): boolean {
  return status === "done" || status === "cancelled"
}

const prio = (p: number | null | undefined): number => p ?? 2

/** Later text first; a missing value after any text. */
function laterFirst(a: string | null | undefined, b: string | null | undefined): number {
  if (a === b) return 0
  if (a == null) return 1
  if (b == null) return -1
  return a > b ? -1 : 1
}

type Urgent = Pick<TaskNode, "status" | "priority" | "due_at" | "created_at" | "completed_at">

/**
 * Open before closed; closed by completion, newest first; open ones with a
 * due date by it, earliest first, before those without; then the higher
 * priority, then the newer. Timestamps compare as the backend wrote them.
 */
export function compareUrgency(a: Urgent, b: Urgent): number {
  const ca = isClosed(a.status)
  const cb = isClosed(b.status)
  if (ca !== cb) return ca ? 1 : -1
  if (ca) return laterFirst(a.completed_at, b.completed_at) || laterFirst(a.created_at, b.created_at)
  if (a.due_at && b.due_at) {
    if (a.due_at !== b.due_at) return a.due_at < b.due_at ? -1 : 1
  } else if (a.due_at || b.due_at) {
    return a.due_at ? -1 : 1
  }
  return prio(b.priority) - prio(a.priority) || laterFirst(a.created_at, b.created_at)
}

function makeNode(r: TaskRowData): TaskNode {
  return {
    id: r.id,
    title: r.title ?? null,
    type: "task",
    created_at: r.created_at,
    my_level: r.my_level ?? null,
    is_orphan: Boolean(r.is_orphan),
    rel_kind: r.rel_kind ?? null,
    rel_dir: r.rel_dir ?? null,
    status: r.status ?? null,
    priority: r.priority ?? null,
    due_at: r.due_at ?? null,
    version: r.version,
    completed_at: r.completed_at ?? null,
    children: [],
  }
}

/** Nodes hung under their task parents (each edge once, no cycles); the ids that got a parent. */
function hang(rows: readonly TaskRowData[]): { nodes: Map<string, TaskNode>; placed: Set<string> } {
  const nodes = new Map<string, TaskNode>()
  for (const r of rows) nodes.set(r.id, makeNode(r))
  const guard = cycleGuard()
  const placed = new Set<string>()
  for (const r of rows) {
    const seen = new Set<string>()
    for (const p of r.parents ?? []) {
      if (!p || p.type !== "task" || seen.has(p.id)) continue
      seen.add(p.id)
      const parent = nodes.get(p.id)
      if (!parent || !guard.accept(r.id, p.id)) continue
      parent.children.push(nodes.get(r.id) as TaskNode)
      placed.add(r.id)
    }
  }
  for (const n of nodes.values()) if (n.children.length > 1) n.children.sort(compareUrgency)
  return { nodes, placed }
}

/** The tasks section: subtasks under their tasks (a task with two parents under both), roots in urgency order. */
export function buildTaskForest(rows: readonly TaskRowData[]): TaskNode[] {
  const sorted = [...rows].sort((a, b) => (a.created_at < b.created_at ? -1 : a.created_at > b.created_at ? 1 : 0))
  const { nodes, placed } = hang(sorted)
  return [...nodes.values()].filter((n) => !placed.has(n.id)).sort(compareUrgency)
}

export interface TaskHostSplit {
  down: TaskNode[]
  up: TaskNode[]
}

/**
 * The tasks of a host page. On a task: its subtasks below and the tasks it
 * belongs to above, those without children (the row's direction says which,
 * as for every panel). Elsewhere every directly linked task is below.
 */
export function splitTaskHost(rows: readonly TaskRowData[], hostType: string): TaskHostSplit {
  const { nodes } = hang(rows)
  const linked = rows.filter((r) => r.rel_kind).map((r) => nodes.get(r.id) as TaskNode)
  const unique = [...new Set(linked)]
  if (hostType !== "task") return { down: unique.sort(compareUrgency), up: [] }
  return {
    down: unique.filter((n) => isBelowHost(n)).sort(compareUrgency),
    up: unique
      .filter((n) => n.rel_dir != null && !isBelowHost(n))
      .map((n) => ({ ...n, children: [] }))
      .sort(compareUrgency),
  }
}

const DUE_SOON_MS = 3 * 86_400_000

/** Open, with a due date at most three days away (or past). */
export function isDueSoon(t: Pick<TaskNode, "status" | "due_at">, now: number): boolean {
  if (isClosed(t.status) || !t.due_at) return false
  const due = Date.parse(t.due_at)
  return !Number.isNaN(due) && due - now <= DUE_SOON_MS
}

/** Open and due before now. */
export function isOverdue(t: Pick<TaskNode, "status" | "due_at">, now: number): boolean {
  if (isClosed(t.status) || !t.due_at) return false
  const due = Date.parse(t.due_at)
  return !Number.isNaN(due) && due < now
}

export function isHighPriority(t: Pick<TaskNode, "status" | "priority">): boolean {
  return !isClosed(t.status) && prio(t.priority) >= 3
}

/** For display: at least 3 is high, at most 1 low, anything else normal. */
export function displayPriority(p: number | null | undefined): 1 | 2 | 3 {
  const v = prio(p)
  return v >= 3 ? 3 : v <= 1 ? 1 : 2
}

/** `my_pending_task_ids` answers ids or rows naming them; both become one set. */
export function pendingIdSet(raw: unknown): Set<string> {
  const out = new Set<string>()
  if (!Array.isArray(raw)) return out
  for (const v of raw) {
    if (typeof v === "string") out.add(v)
    else if (v && typeof v === "object") {
      const id = (v as Record<string, unknown>).my_pending_task_ids
      if (typeof id === "string") out.add(id)
    }
  }
  return out
}
