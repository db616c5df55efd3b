// What the list editor does to its entries, without React: grouping by
// priority, moves, paste and what a save stores.
import type { ListRow } from "../../data/lists"

export type Group = 1 | 2 | 3

/** Groups in the order they are shown: high, normal, low. */
export const GROUPS: readonly Group[] = [3, 2, 1]

export function groupOf(row: Pick<ListRow, "priority">): Group {
  const p = row.priority ?? 2
  return p >= 3 ? 3 : p <= 1 ? 1 : 2
}

/** A new entry's id: a random UUID, or the time and a random fraction where there is none. */
export function newRowId(): string {
  const c = globalThis.crypto as Crypto | undefined
  if (c && typeof c.randomUUID === "function") return c.randomUUID()
  return `${Date.now()}${Math.random()}`
}

export function emptyRow(): ListRow {
  return { id: newRowId(), text: "", done: false }
}

/** The entries a save stores: texts trimmed, empty ones dropped, the order kept. */
export function rowsToSave(rows: readonly ListRow[]): ListRow[] {
  const out: ListRow[] = []
  for (const r of rows) {
    const text = r.text.trim()
    if (text === "") continue
    const row: ListRow = { id: r.id, text, done: r.done }
    if (r.priority !== undefined) row.priority = r.priority
    out.push(row)
  }
  return out
}

/** The shown entries of each group, in stored order. */
export function groupRows(rows: readonly ListRow[], visible: (r: ListRow) => boolean): Record<Group, ListRow[]> {
  const out: Record<Group, ListRow[]> = { 1: [], 2: [], 3: [] }
  for (const r of rows) if (visible(r)) out[groupOf(r)].push(r)
  return out
}

function withGroup(row: ListRow, group: Group): ListRow {
  if (group === 2) {
    const { priority: _dropped, ...rest } = row
    return row.priority === undefined ? row : { ...rest, priority: 2 }
  }
  return { ...row, priority: group }
}

/** The dragged entry just before the target entry, taking the target's group. */
export function moveBefore(rows: readonly ListRow[], dragId: string, targetId: string): ListRow[] {
  if (dragId === targetId) return rows.slice()
  const dragged = rows.find((r) => r.id === dragId)
  const target = rows.find((r) => r.id === targetId)
  if (!dragged || !target) return rows.slice()
  const rest = rows.filter((r) => r.id !== dragId)
  const at = rest.findIndex((r) => r.id === targetId)
  rest.splice(at, 0, withGroup(dragged, groupOf(target)))
  return rest
}

/** The dragged entry after the last entry of the group (first of all when the group has none). */
export function moveToGroup(rows: readonly ListRow[], dragId: string, group: Group): ListRow[] {
  const dragged = rows.find((r) => r.id === dragId)
  if (!dragged) return rows.slice()
  const rest = rows.filter((r) => r.id !== dragId)
  let last = -1
  rest.forEach((r, i) => {
    if (groupOf(r) === group) last = i
  })
  rest.splice(last + 1, 0, withGroup(dragged, group))
  return rest
}

/** The entry just before the first entry of its own group. */
export function moveToTop(rows: readonly ListRow[], id: string): ListRow[] {
  const row = rows.find((r) => r.id === id)
  if (!row) return rows.slice()
  const first = rows.find((r) => groupOf(r) === groupOf(row))
  return first && first.id !== id ? moveBefore(rows, id, first.id) : rows.slice()
}

/**
 * The entry one place up or down among the shown entries of its group (the
 * keyboard's way to reorder); at the edge of a group it moves into the
 * neighbouring group. Null when it cannot move.
 */
export function moveByKey(
  rows: readonly ListRow[],
  id: string,
  step: -1 | 1,
  visible: (r: ListRow) => boolean,
): ListRow[] | null {
  const row = rows.find((r) => r.id === id)
  if (!row) return null
  const groups = groupRows(rows, visible)
  const g = groupOf(row)
  const inGroup = groups[g]
  const pos = inGroup.findIndex((r) => r.id === id)
  if (step === -1) {
    if (pos > 0) return moveBefore(rows, id, inGroup[pos - 1].id)
    const upper = GROUPS[GROUPS.indexOf(g) - 1]
    return upper === undefined ? null : moveToGroup(rows, id, upper)
  }
  if (pos < inGroup.length - 1) {
    // After the next entry: before the one after it, or at the group's end.
    return pos + 2 < inGroup.length ? moveBefore(rows, id, inGroup[pos + 2].id) : moveToGroup(rows, id, g)
  }
  const lower = GROUPS[GROUPS.indexOf(g) + 1]
  if (lower === undefined) return null
  const firstLower = groups[lower][0]
  return firstLower ? moveBefore(rows, id, firstLower.id) : moveToGroup(rows, id, lower)
}

/** Pasted text as entry texts: split at line breaks and tabs, trimmed, empty pieces dropped. */
export function pastePieces(text: string): string[] {
  return text
    .split(/\r\n|\r|\n|\t/)
    .map((s) => s.trim())
    .filter((s) => s !== "")
}

/**
 * Pasting into an entry: the first piece goes in at the caret, each further
 * piece becomes a new entry after it. Answers the entries and the id of the
 * entry that gets the caret.
 */
export function pasteInto(
  rows: readonly ListRow[],
  id: string,
  caretStart: number,
  caretEnd: number,
  pieces: readonly string[],
): { rows: ListRow[]; focus: string } | null {
  const at = rows.findIndex((r) => r.id === id)
  if (at < 0 || pieces.length === 0) return null
  const row = rows[at]
  const out = rows.slice()
  out[at] = { ...row, text: row.text.slice(0, caretStart) + pieces[0] + row.text.slice(caretEnd) }
  const added = pieces.slice(1).map((text) => ({ ...emptyRow(), text }))
  out.splice(at + 1, 0, ...added)
  return { rows: out, focus: added.length > 0 ? added[added.length - 1].id : id }
}

/** Whether an entry that is not done has high priority: the list's red dot. */
export function hasImportant(rows: readonly ListRow[]): boolean {
  return rows.some((r) => !r.done && (r.priority ?? 2) >= 3)
}

/** Whether a save failed because another save came first (in any language the backend answers). */
export function isVersionConflict(message: string): boolean {
  return message.toUpperCase().includes("STALE_VERSION") || message.toLowerCase().includes("верси")
}
