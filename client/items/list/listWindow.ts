// The shown entries as one run of slots for the windowed list: each entry with
// the divider drawn above it, and a slot of its own for each empty group so a
// drag can still drop there. Also where each group's drop area lies, from the
// slots' measured (or estimated) positions.
import type { ListRow } from "../../data/lists"
import { GROUPS, type Group } from "./listRows"

export type Slot =
  | {
      kind: "entry"
      row: ListRow
      group: Group
      firstOfGroup: boolean
      /** "group" above the first entry of a group after a non-empty one, "entry" between entries. */
      divider: "group" | "entry" | null
    }
  | { kind: "gap"; group: Group }

export function listSlots(groups: Record<Group, readonly ListRow[]>): Slot[] {
  const out: Slot[] = []
  let before = false
  for (const group of GROUPS) {
    const rows = groups[group]
    if (rows.length === 0) {
      out.push({ kind: "gap", group })
      continue
    }
    rows.forEach((row, i) =>
      out.push({
        kind: "entry",
        row,
        group,
        firstOfGroup: i === 0,
        divider: i > 0 ? "entry" : before ? "group" : null,
      }),
    )
    before = true
  }
  return out
}

export const slotKey = (slot: Slot): string => (slot.kind === "entry" ? slot.row.id : `gap:${slot.group}`)

export interface Span {
  group: Group
  top: number
  height: number
}

/**
 * Each group's drop area: from the top of its first slot to the bottom of its
 * last, at least minHeight high. Positions are the slots' own (start, end).
 */
export function groupSpans(
  slots: readonly Slot[],
  at: (index: number) => { start: number; end: number } | undefined,
  minHeight: number,
): Span[] {
  const out: Span[] = []
  let i = 0
  while (i < slots.length) {
    const group = slots[i].group
    let j = i
    while (j + 1 < slots.length && slots[j + 1].group === group) j += 1
    const first = at(i)
    const last = at(j)
    if (first && last) out.push({ group, top: first.start, height: Math.max(last.end - first.start, minHeight) })
    i = j + 1
  }
  return out
}

/** The window's own range plus the slots that must stay drawn (the dragged entry, the focused one), in order. */
export function withKept(range: readonly number[], kept: readonly (number | undefined)[]): number[] {
  const extra = kept.filter(
    (k, i): k is number => k !== undefined && k >= 0 && !range.includes(k) && kept.indexOf(k) === i,
  )
  return extra.length === 0 ? range.slice() : [...range, ...extra].sort((a, b) => a - b)
}
