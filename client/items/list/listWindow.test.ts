import { describe, expect, it } from "vitest"
import type { ListRow } from "../../data/lists"
import type { Group } from "./listRows"
import { groupSpans, listSlots, slotKey, withKept } from "./listWindow"

const row = (id: string): ListRow => ({ id, text: id, done: false })
const groups = (high: string[], normal: string[], low: string[]): Record<Group, ListRow[]> => ({
  3: high.map(row),
  2: normal.map(row),
  1: low.map(row),
})
const shape = (g: Record<Group, ListRow[]>) =>
  listSlots(g).map((s) =>
    s.kind === "gap" ? `gap ${s.group}` : `${s.row.id} ${s.divider ?? "-"}${s.firstOfGroup ? " first" : ""}`,
  )

describe("list slots", () => {
  it.each([
    {
      name: "all three groups: a group divider only above a group that follows a non-empty one",
      g: groups(["h1"], ["n1", "n2"], ["l1"]),
      want: ["h1 - first", "n1 group first", "n2 entry", "l1 group first"],
    },
    {
      name: "an empty high group keeps a gap slot, and the normal group then has no divider",
      g: groups([], ["n1", "n2"], []),
      want: ["gap 3", "n1 - first", "n2 entry", "gap 1"],
    },
    { name: "nothing shown: three gaps", g: groups([], [], []), want: ["gap 3", "gap 2", "gap 1"] },
  ])("$name", ({ g, want }) => {
    expect(shape(g)).toEqual(want)
  })

  it("keys entries by their id and gaps by their group, so measured heights follow an entry that moves", () => {
    expect(listSlots(groups([], ["a"], [])).map(slotKey)).toEqual(["gap:3", "a", "gap:1"])
  })
})

describe("group drop areas", () => {
  // Slots 40 px high from 100, gaps 0 high.
  const slots = listSlots(groups(["h1", "h2"], [], ["l1"]))
  const heights = slots.map((s): number => (s.kind === "gap" ? 0 : 40))
  const starts = heights.map((_, i) => 100 + heights.slice(0, i).reduce((a, b) => a + b, 0))
  const at = (i: number) => (i < slots.length ? { start: starts[i], end: starts[i] + heights[i] } : undefined)

  it("span from the first slot of a group to the end of its last, an empty one at least the minimum", () => {
    expect(groupSpans(slots, at, 12)).toEqual([
      { group: 3, top: 100, height: 80 },
      { group: 2, top: 180, height: 12 },
      { group: 1, top: 180, height: 40 },
    ])
  })

  it("leave out a group whose slots have no position yet", () => {
    expect(groupSpans(slots, (i) => (i === 0 ? undefined : at(i)), 0).map((s) => s.group)).toEqual([2, 1])
  })
})

describe("kept slots", () => {
  it.each([
    { range: [10, 11, 12], kept: [undefined, undefined], want: [10, 11, 12] },
    { range: [10, 11, 12], kept: [2, 40], want: [2, 10, 11, 12, 40] },
    { range: [10, 11, 12], kept: [11, 11], want: [10, 11, 12] },
    { range: [0, 1], kept: [-1, 5], want: [0, 1, 5] },
    { range: [10], kept: [3, 3], want: [3, 10] },
  ])("window $range keeping $kept draws $want", ({ range, kept, want }) => {
    expect(withKept(range, kept)).toEqual(want)
  })
})
