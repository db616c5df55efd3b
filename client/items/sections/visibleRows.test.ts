import { describe, expect, it } from "vitest"
import type { TreeNode } from "../../data/trees"
import { visibleRows } from "./visibleRows"

function node(id: string, type: string, children: TreeNode[] = []): TreeNode {
  return {
    id,
    title: id,
    type,
    created_at: "",
    my_level: "owner",
    is_orphan: false,
    rel_kind: null,
    rel_dir: null,
    children,
  }
}

const shared = node("s", "note")
const tree = [
  node("A", "note_folder", [node("B", "note_folder", [node("deep", "note")]), shared]),
  node("C", "note_folder", [shared]),
  node("x", "note"),
]

describe("visibleRows", () => {
  const cases: [string, Record<string, boolean>, boolean, string[], string[]][] = [
    ["closed folders show only the roots", {}, false, [], ["A", "C", "x"]],
    ["an opened folder shows its children, one level", { "/A": true }, false, [], ["A", "B", "s", "C", "x"]],
    ["every folder open", {}, true, [], ["A", "B", "deep", "s", "C", "s", "x"]],
    [
      "a closed folder above a flagged item still shows the way down",
      {},
      false,
      ["A", "B"],
      ["A", "B", "deep", "s", "C", "x"],
    ],
    [
      "closing a forced folder does not hide it while the flag lasts",
      { "/A": false, "/A/B": false },
      false,
      ["A", "B"],
      ["A", "B", "deep", "s", "C", "x"],
    ],
    ["each occurrence of a shared folder keeps its own state", { "/C": true }, false, [], ["A", "C", "s", "x"]],
  ]
  it.each(cases)("%s", (_n, open, all, forced, ids) => {
    const rows = visibleRows(tree, (p) => open[p] ?? all, new Set(forced))
    expect(rows.map((r) => r.node.id)).toEqual(ids)
    expect(new Set(rows.map((r) => r.path)).size).toBe(rows.length)
  })

  it("gives depth and open state per row", () => {
    const rows = visibleRows(tree, (p) => p === "/A", new Set())
    expect(rows.map((r) => [r.node.id, r.depth, r.open, r.hasChildren])).toEqual([
      ["A", 0, true, true],
      ["B", 1, false, true],
      ["s", 1, false, false],
      ["C", 0, false, true],
      ["x", 0, false, false],
    ])
  })
})
