import { describe, expect, it } from "vitest"
import type { TreeNode } from "../../data/trees"
import { descendantsAtFirst, folderPick, linkedToHost, toggleFolderFiles } from "./filesView"

function node(id: string, type: string, linked: boolean, children: TreeNode[] = []): TreeNode {
  return {
    id,
    title: id,
    type,
    created_at: "2026-01-01",
    my_level: "owner",
    is_orphan: false,
    rel_kind: linked ? "connected_to" : null,
    rel_dir: linked ? "out" : null,
    children,
  }
}

/** "id(child child)" for each root, to compare trees at a glance. */
function shape(nodes: readonly TreeNode[]): string {
  return nodes.map((n) => (n.children.length ? `${n.id}(${shape(n.children)})` : n.id)).join(" ")
}

describe("files panel on an item page", () => {
  it.each([
    [undefined, true],
    ["folder", true],
    ["project", false],
    ["task", false],
    ["mail", false],
  ])("descendants start on for a host of type %s: %s", (type, on) => {
    expect(descendantsAtFirst(type)).toBe(on)
  })

  it.each<[string, TreeNode[], string]>([
    ["a linked file stays", [node("f", "file", true)], "f"],
    ["a linked folder stays with none of its contents", [node("d", "folder", true, [node("x", "file", false)])], "d"],
    [
      "a linked folder keeps only its contents linked to the host",
      [node("d", "folder", true, [node("x", "file", false), node("y", "file", true)])],
      "d(y)",
    ],
    [
      "an unlinked folder stays only while it holds something linked, however deep",
      [
        node("d", "folder", true, [
          node("e", "folder", false, [node("z", "file", true)]),
          node("g", "folder", false, [node("w", "file", false)]),
        ]),
      ],
      "d(e(z))",
    ],
    ["nothing linked: nothing shown", [node("d", "folder", false, [node("x", "file", false)])], ""],
  ])("%s", (_, tree, expected) => {
    expect(shape(linkedToHost(tree))).toBe(expected)
  })
})

describe("send mode folder button", () => {
  const folder = node("d", "folder", false, [
    node("a", "file", false),
    node("b", "file", false),
    node("sub", "folder", false, [node("deep", "file", false)]),
  ])

  it.each<[string, TreeNode, string[], string]>([
    [
      "no direct files",
      node("e", "folder", false, [node("s", "folder", false, [node("x", "file", false)])]),
      [],
      "empty",
    ],
    ["none chosen", folder, ["deep"], "none"],
    ["some chosen", folder, ["a"], "some"],
    ["all chosen", folder, ["a", "b"], "all"],
  ])("%s", (_, f, chosen, state) => {
    expect(folderPick(f, new Set(chosen))).toBe(state)
  })

  it.each<[string, string[], string[]]>([
    ["chooses only the direct files, never those of subfolders", [], ["a", "b"]],
    ["completes a partial choice", ["a", "other"], ["a", "b", "other"]],
    ["lets them all go when all were chosen, keeping the rest", ["a", "b", "deep"], ["deep"]],
  ])("%s", (_, chosen, after) => {
    expect([...toggleFolderFiles(folder, new Set(chosen))].sort()).toEqual(after)
  })
})
