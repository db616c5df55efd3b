import { describe, expect, it } from "vitest"
import {
  buildFolderTree,
  buildSameTypeForest,
  cycleGuard,
  isBelowHost,
  splitHostRows,
  type TreeNode,
  type TreeRow,
} from "./trees"

function row(id: string, item_type: string, parents: string[] = [], extra: Partial<TreeRow> = {}): TreeRow {
  return {
    id,
    title: id,
    item_type,
    created_at: "2024-01-01T00:00:00Z",
    my_level: "owner",
    is_orphan: false,
    // The parent's type is not what decides folder nesting; give a plausible one.
    parents: parents.map((p) => ({ id: p, type: "note_folder" })),
    ...extra,
  }
}

/** "id(child,child(...))" for a quick picture of a tree. */
function shape(nodes: TreeNode[], depth = 0): string {
  if (depth > 100) throw new Error("tree does not end: a cycle slipped through")
  return nodes.map((n) => (n.children.length ? `${n.id}(${shape(n.children, depth + 1)})` : n.id)).join(",")
}

function idsIn(nodes: TreeNode[], out = new Set<string>(), depth = 0): Set<string> {
  if (depth > 100) throw new Error("tree does not end: a cycle slipped through")
  for (const n of nodes) {
    out.add(n.id)
    idsIn(n.children, out, depth + 1)
  }
  return out
}

describe("cycleGuard", () => {
  const cases: { name: string; edges: [string, string][]; accepted: boolean[] }[] = [
    { name: "an item is not its own parent", edges: [["a", "a"]], accepted: [false] },
    {
      name: "two items that contain each other",
      edges: [
        ["a", "b"],
        ["b", "a"],
      ],
      accepted: [true, false],
    },
    {
      name: "a loop of three",
      edges: [
        ["a", "b"],
        ["b", "c"],
        ["c", "a"],
      ],
      accepted: [true, true, false],
    },
    {
      name: "siblings and a shared parent are fine",
      edges: [
        ["a", "p"],
        ["b", "p"],
        ["c", "a"],
        ["c", "b"],
      ],
      accepted: [true, true, true, true],
    },
    {
      // a stands in b and c; the loop closes through b, which is not the last parent taken
      name: "a loop through an earlier of several parents",
      edges: [
        ["a", "b"],
        ["a", "c"],
        ["b", "a"],
      ],
      accepted: [true, true, false],
    },
    {
      name: "the same edge twice",
      edges: [
        ["a", "b"],
        ["a", "b"],
      ],
      accepted: [true, true],
    },
  ]
  it.each(cases)("$name", ({ edges, accepted }) => {
    const guard = cycleGuard()
    expect(edges.map(([c, p]) => guard.accept(c, p))).toEqual(accepted)
  })

  it("refuses a loop longer than any fixed walk", () => {
    const guard = cycleGuard()
    for (let i = 0; i < 99; i++) expect(guard.accept(`f${i}`, `f${i + 1}`)).toBe(true)
    expect(guard.accept("f99", "f0")).toBe(false)
  })
})

describe("buildFolderTree", () => {
  const cases: { name: string; rows: TreeRow[]; tree: string }[] = [
    {
      name: "mutual folders: the first in the answer goes inside the second",
      rows: [row("A", "note_folder", ["B"]), row("B", "note_folder", ["A"])],
      tree: "B(A)",
    },
    {
      name: "an item in two folders shows in both and not at the top",
      rows: [row("F1", "note_folder"), row("F2", "note_folder"), row("n", "note", ["F1", "F2"])],
      tree: "F1(n),F2(n)",
    },
    {
      name: "parents that are not folders of the answer leave the item at the top",
      rows: [
        row("n1", "note", ["project-not-here"]),
        row("n2", "note", ["folder-not-returned"]),
        row("n3", "note", ["n1"]),
        row("F", "note_folder"),
      ],
      tree: "F,n1,n2,n3",
    },
    {
      name: "a folder inside another folder stands only inside it",
      rows: [row("inner", "note_folder", ["outer"]), row("outer", "note_folder"), row("n", "note", ["inner"])],
      tree: "outer(inner(n))",
    },
    {
      name: "a row or a parent listed twice is placed once",
      rows: [row("F", "note_folder"), row("n", "note", ["F", "F"]), row("n", "note", ["F"])],
      tree: "F(n)",
    },
    {
      name: "a loop closing through the earlier of two parents loses nothing",
      rows: [row("A", "note_folder", ["B", "C"]), row("B", "note_folder", ["A"]), row("C", "note_folder")],
      tree: "B(A),C(A)",
    },
    {
      name: "an id answered as a folder and again as an item still holds what its folder row held",
      rows: [row("X", "note_folder"), row("n", "note", ["X"]), row("X", "note"), row("m", "note", ["X", "X"])],
      tree: "X(m,n)",
    },
    {
      name: "a null parent list",
      rows: [{ ...row("n", "note"), parents: null }],
      tree: "n",
    },
  ]
  it.each(cases)("$name", ({ rows, tree }) => {
    const roots = buildFolderTree(rows)
    expect(shape(roots)).toBe(tree)
    expect(idsIn(roots)).toEqual(new Set(rows.map((r) => r.id)))
  })

  it("keeps one node object per item, shared by every folder holding it", () => {
    const [f1, f2] = buildFolderTree([row("F1", "folder"), row("F2", "folder"), row("x", "file", ["F1", "F2"])])
    expect(f1.children[0]).toBe(f2.children[0])
  })

  it("keeps every folder of a long chain that loops back", () => {
    const rows = Array.from({ length: 80 }, (_, i) => row(`f${i}`, "folder", [`f${(i + 1) % 80}`]))
    const roots = buildFolderTree(rows)
    expect(roots.map((r) => r.id)).toEqual(["f79"])
    expect(idsIn(roots).size).toBe(80)
  })

  it("sorts folders first, untitled first, then titles under Russian rules", () => {
    const titled = (id: string, type: string, title: string | null) => row(id, type, ["root"], { title })
    const rows = [
      row("root", "note_folder"),
      titled("latin", "note", "Banana"),
      titled("ya", "note", "Яблоко"),
      titled("none", "note", null),
      titled("folderZ", "note_folder", "Zeta"),
      titled("yo", "note", "ёж"),
      titled("empty", "note", ""),
      titled("ezh", "note", "Ежевика"),
      titled("folderA", "note_folder", "арбуз"),
      titled("ar", "note", "арбуз"),
    ]
    const [root] = buildFolderTree(rows)
    // Cyrillic before Latin and ё with е: Russian order, not English.
    expect(root.children.map((n) => n.id)).toEqual([
      "folderA",
      "folderZ",
      "none",
      "empty",
      "ar",
      "yo",
      "ezh",
      "ya",
      "latin",
    ])
  })

  it("carries the row's fields into the node", () => {
    const [n] = buildFolderTree([
      row("n", "note", [], {
        title: "T",
        my_level: "reader",
        is_orphan: true,
        rel_kind: "connected_to",
        rel_dir: "out",
      }),
    ])
    expect(n).toEqual({
      id: "n",
      title: "T",
      type: "note",
      created_at: "2024-01-01T00:00:00Z",
      my_level: "reader",
      is_orphan: true,
      rel_kind: "connected_to",
      rel_dir: "out",
      children: [],
    })
  })
})

describe("buildSameTypeForest", () => {
  const p = (id: string, created: string, parents: string[] = [], title = id) =>
    row(id, "project", parents, { created_at: created, title, icon: "rocket" })

  const cases: { name: string; rows: TreeRow[]; tree: string }[] = [
    {
      name: "newest first at every level, titles ignored",
      rows: [
        p("old", "2024-01-01T00:00:00Z", [], "A"),
        p("new", "2024-03-01T00:00:00Z", [], "Z"),
        p("kidOld", "2024-01-05T00:00:00Z", ["old"], "A"),
        p("kidNew", "2024-02-05T00:00:00Z", ["old"], "Z"),
      ],
      tree: "new,old(kidNew,kidOld)",
    },
    {
      name: "two projects inside each other: the newer goes inside the older",
      rows: [p("a", "2024-01-01T00:00:00Z", ["b"]), p("b", "2024-02-01T00:00:00Z", ["a"])],
      tree: "a(b)",
    },
    {
      name: "a parent outside the answer leaves the project at the top",
      rows: [p("a", "2024-01-01T00:00:00Z", ["space-elsewhere"])],
      tree: "a",
    },
  ]
  it.each(cases)("$name", ({ rows, tree }) => {
    const roots = buildSameTypeForest(rows)
    expect(shape(roots)).toBe(tree)
    expect(idsIn(roots)).toEqual(new Set(rows.map((r) => r.id)))
  })

  it("keeps the project icon on the node", () => {
    expect(buildSameTypeForest([p("a", "2024-01-01T00:00:00Z")])[0].icon).toBe("rocket")
  })
})

describe("splitHostRows", () => {
  // Directions are the rows' own: "out" rows point at the host.
  const rows: TreeRow[] = [
    { ...row("parent", "project"), rel_kind: "belongs_to", rel_dir: "out" },
    { ...row("up1", "project"), rel_kind: "belongs_to", rel_dir: "in" },
    {
      ...row("child", "project", []),
      parents: [{ id: "parent", type: "project" }],
      rel_kind: "belongs_to",
      rel_dir: "out",
    },
    { ...row("unrelated", "project"), rel_kind: null, rel_dir: null },
    { ...row("sib", "project"), parents: [{ id: "parent", type: "space" }], rel_kind: "connected_to", rel_dir: "in" },
  ]

  it("splits by direction, flat, when the host is of the section type", () => {
    const { down, up } = splitHostRows(rows, "project", "project")
    expect(down.map((n) => n.id)).toEqual(["parent", "child"])
    expect(up.map((n) => n.id)).toEqual(["up1", "sib"])
    expect([...down, ...up].every((n) => n.children.length === 0)).toBe(true)
  })

  it("lists every related row, nested under parents of the section type, for another host", () => {
    const { down, up } = splitHostRows(rows, "project", "note")
    expect(down.map((n) => n.id)).toEqual(["parent", "up1", "child", "sib"])
    // "sib" names "parent" as a space, so only "child" nests there.
    expect(down[0].children.map((n) => n.id)).toEqual(["child"])
    expect(down[0].rel_kind).toBe("belongs_to")
    expect(up).toEqual([])
  })

  // The host page's viewpoint: what is inside the host is below it, what
  // holds the host is above, for every panel that splits.
  const split: {
    name: string
    section: string
    host: string
    rows: [id: string, kind: string | null, dir: "in" | "out" | null, parents?: string[]][]
    down: string
    up: string
  }[] = [
    {
      name: "a sub-project on its parent's page is down",
      section: "project",
      host: "project",
      rows: [["sub", "belongs_to", "out"]],
      down: "sub",
      up: "",
    },
    {
      name: "the parent on the sub-project's page is up",
      section: "project",
      host: "project",
      rows: [["parent", "belongs_to", "in"]],
      down: "",
      up: "parent",
    },
    {
      name: "a space inside the host space below, the one holding it above",
      section: "space",
      host: "space",
      rows: [
        ["outer", "belongs_to", "in"],
        ["inner", "belongs_to", "out"],
      ],
      down: "inner",
      up: "outer",
    },
    {
      name: "a task's subtasks below, the tasks it belongs to above, each without children",
      section: "task",
      host: "task",
      rows: [
        ["sub", "belongs_to", "out"],
        ["subsub", null, null, ["sub"]],
        ["over", "belongs_to", "in"],
      ],
      down: "sub",
      up: "over",
    },
    {
      name: "on a project's page every linked task is down, whichever way it points",
      section: "task",
      host: "project",
      rows: [
        ["anchored", "belongs_to", "out"],
        ["step", null, null, ["anchored"]],
        ["holder", "belongs_to", "in"],
      ],
      down: "anchored(step),holder",
      up: "",
    },
    {
      name: "a row without a direction is placed on neither side",
      section: "project",
      host: "project",
      rows: [["odd", "belongs_to", null]],
      down: "",
      up: "",
    },
  ]
  it.each(split)("$name", ({ section, host, rows: spec, down, up }) => {
    const rows = spec.map(([id, rel_kind, rel_dir, parents = []]) => ({
      ...row(id, section, []),
      parents: parents.map((p) => ({ id: p, type: section })),
      rel_kind,
      rel_dir,
    }))
    const got = splitHostRows(rows, section, host)
    expect({ down: shape(got.down), up: shape(got.up) }).toEqual({ down, up })
  })

  it("a split row stands below the host the way the links popover counts it", () => {
    // Attending is stored from the event: an attendee row seen from the event is below it.
    const cases: [string | null, "in" | "out" | null, boolean][] = [
      ["belongs_to", "out", true],
      ["belongs_to", "in", false],
      ["connected_to", "out", true],
      ["attending", "in", true],
      ["attending", "out", false],
      [null, "out", false],
    ]
    expect(cases.map(([rel_kind, rel_dir]) => isBelowHost({ rel_kind, rel_dir }))).toEqual(cases.map((c) => c[2]))
  })
})
