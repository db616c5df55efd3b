import { describe, expect, it, vi } from "vitest"
import type { ListRow } from "../../data/lists"
import {
  hasImportant,
  isVersionConflict,
  moveBefore,
  moveByKey,
  moveToGroup,
  moveToTop,
  pasteInto,
  pastePieces,
  rowsToSave,
} from "./listRows"

vi.mock("../../data/backend", async () => ({ backend: (await import("../../testing/fakeBackend")).fake.backend }))
const { readListRow } = await import("../../data/lists")

// Entries written as "id:priority" ("a:3", "b" for no priority), "!" for done.
function list(spec: string): ListRow[] {
  return spec.split(" ").map((s) => {
    const done = s.endsWith("!")
    const [id, p] = s.replace("!", "").split(":")
    const row: ListRow = { id, text: id, done }
    if (p) row.priority = Number(p) as 1 | 2 | 3
    return row
  })
}
const show = (rows: readonly ListRow[] | null) =>
  rows === null ? null : rows.map((r) => r.id + (r.priority ? `:${r.priority}` : "") + (r.done ? "!" : "")).join(" ")
const all = () => true
const notDone = (r: ListRow) => !r.done

describe("moving entries", () => {
  it.each([
    ["onto an entry of its group", () => moveBefore(list("a b c d"), "d", "b"), "a d b c"],
    ["a low entry onto a high one takes high priority", () => moveBefore(list("h:3 n l:1"), "l", "h"), "l:3 h:3 n"],
    ["a high entry onto a normal one becomes normal", () => moveBefore(list("h:3 n"), "h", "n"), "h:2 n"],
    ["onto itself: nothing changes", () => moveBefore(list("a b"), "a", "a"), "a b"],
    ["onto a group: after its last entry", () => moveToGroup(list("h:3 a b l:1"), "l", 2), "h:3 a b l:2"],
    ["onto an empty group: at the very start", () => moveToGroup(list("a b"), "b", 3), "b:3 a"],
    ["to the top of its group, behind the high ones", () => moveToTop(list("h:3 a b c"), "c"), "h:3 c a b"],
    ["to the top when already first", () => moveToTop(list("a b"), "a"), "a b"],
  ])("%s", (_why, run, expected) => {
    expect(show(run())).toBe(expected)
  })

  it.each([
    ["up within the group", "a b c", "c", -1, all, "a c b"],
    ["down within the group", "a b c", "a", 1, all, "b a c"],
    ["down to the group's end", "a b c", "b", 1, all, "a c b"],
    ["up out of the top of normal into high", "h:3 a b", "a", -1, all, "h:3 a:3 b"],
    ["down out of normal into low, first of it", "a b l:1", "b", 1, all, "a b:1 l:1"],
    ["down into an empty low group: first in the stored order", "a b", "b", 1, all, "b:1 a"],
    ["not above high", "h:3 a", "h", -1, all, null],
    ["not below low", "a l:1", "l", 1, all, null],
    ["hidden done entries are stepped over", "a x! b", "b", -1, notDone, "b a x!"],
  ] as const)("by key: %s", (_why, spec, id, step, visible, expected) => {
    expect(show(moveByKey(list(spec), id, step, visible))).toBe(expected)
  })
})

describe("pasting", () => {
  it("splits at every kind of line break and tabs, trimming and dropping empty pieces", () => {
    expect(pastePieces(" milk \r\nbread\rjam\n\n\teggs\t ")).toEqual(["milk", "bread", "jam", "eggs"])
  })

  it("puts the first piece at the caret and the others after the entry, the caret on the last", () => {
    const rows = [...list("a"), { id: "b", text: "buy  now", done: false }, ...list("c")]
    const out = pasteInto(rows, "b", 4, 4, ["milk", "bread", "jam"])
    expect(out?.rows.map((r) => r.text)).toEqual(["a", "buy milk now", "bread", "jam", "c"])
    expect(out?.focus).toBe(out?.rows[3].id)
    expect(out?.rows[2].done).toBe(false)
    expect(out?.rows[2]).not.toHaveProperty("priority")
  })

  it("replaces the selected text and keeps the caret on the entry for one piece", () => {
    const out = pasteInto([{ id: "a", text: "old text", done: false }], "a", 0, 3, ["new"])
    expect(out).toEqual({ rows: [{ id: "a", text: "new text", done: false }], focus: "a" })
  })
})

describe("reading and saving", () => {
  it.each([
    ["important becomes high priority", { id: "a", text: "x", done: false, important: true }, { priority: 3 }],
    [
      "a priority wins over important",
      { id: "a", text: "x", done: false, priority: 1, important: true },
      { priority: 1 },
    ],
    ["an unknown priority counts as none", { id: "a", text: "x", done: "yes", priority: 7 }, { done: false }],
  ])("%s", (_why, raw, expected) => {
    const row = readListRow(raw, 0)
    expect(row).toMatchObject(expected)
    expect(row).not.toHaveProperty("important")
    if (!("priority" in expected)) expect(row).not.toHaveProperty("priority")
  })

  it("stores trimmed texts in order, without entries of only spaces, hidden done ones included", () => {
    const rows: ListRow[] = [
      { id: "a", text: " milk ", done: false, priority: 3 },
      { id: "b", text: "   ", done: false },
      { id: "c", text: "bread", done: true },
    ]
    expect(rowsToSave(rows)).toEqual([
      { id: "a", text: "milk", done: false, priority: 3 },
      { id: "c", text: "bread", done: true },
    ])
  })

  it("shows the red dot only for high entries not done", () => {
    expect(hasImportant(list("a:3! b:2"))).toBe(false)
    expect(hasImportant(list("a:3 b"))).toBe(true)
  })

  it.each([
    ["STALE_VERSION: expected version 1", true],
    ["stale_version", true],
    ["Версия устарела", true],
    ["INVALID_LIST: entry 2 needs a text", false],
  ])("a conflict is told by %s", (message, expected) => {
    expect(isVersionConflict(message)).toBe(expected)
  })
})
