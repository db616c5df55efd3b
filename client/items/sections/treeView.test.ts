import { describe, expect, it } from "vitest"
import type { UpdatedAtInfo } from "../../data/items"
import { buildFolderTree, type TreeNode, type TreeRow } from "../../data/trees"
import { createClampCache } from "./clampCache"
import {
  cardIsEmpty,
  countLinks,
  countedEnds,
  effectiveSearch,
  emptyTextKey,
  flatMatches,
  flattenTree,
  foldersHoldingFlagged,
  matchesSearch,
  nodeComparator,
  reduceToIds,
  sortTree,
  type EmptyInput,
  type SortDir,
  type SortField,
} from "./treeView"

function node(id: string, type: string, extra: Partial<TreeNode> = {}, children: TreeNode[] = []): TreeNode {
  return {
    id,
    title: id,
    type,
    created_at: "2024-01-01T00:00:00Z",
    my_level: "owner",
    is_orphan: false,
    rel_kind: null,
    rel_dir: null,
    children,
    ...extra,
  }
}

function row(id: string, item_type: string, parents: string[] = [], extra: Partial<TreeRow> = {}): TreeRow {
  return {
    id,
    title: id,
    item_type,
    created_at: "2024-01-01T00:00:00Z",
    my_level: "owner",
    is_orphan: false,
    parents: parents.map((p) => ({ id: p, type: "note_folder" })),
    ...extra,
  }
}

const shape = (nodes: readonly TreeNode[]): string =>
  nodes.map((n) => (n.children.length ? `${n.id}(${shape(n.children)})` : n.id)).join(",")

describe("search", () => {
  const effective: [string, string, string | undefined, string][] = [
    ["own text wins", "Plan", "other", "plan"],
    ["own text is trimmed", "  Plan ", "", "plan"],
    ["blank own text gives way to the page's", "   ", " Trip ", "trip"],
    ["empty own text gives way to the page's", "", "Trip", "trip"],
    ["nothing anywhere", "", undefined, ""],
    ["spaces only everywhere", "  ", "   ", ""],
  ]
  it.each(effective)("effective text: %s", (_n, own, outer, want) => {
    expect(effectiveSearch(own, outer)).toBe(want)
  })

  const matching: [string, string | null, string, boolean][] = [
    ["a part of the title, any case", "Summer Trip", "trip", true],
    ["Cyrillic in another case", "Отпуск летом", "отпуск", true],
    ["not contained", "Summer", "winter", false],
    ["untitled against a text", null, "a", false],
    ["untitled against the empty text", null, "", true],
    ["empty title against a text", "", "a", false],
  ]
  it.each(matching)("match: %s", (_n, title, search, want) => {
    expect(matchesSearch(title, search)).toBe(want)
  })
})

describe("sorting", () => {
  const items = [
    node("b", "note", { title: "banana", created_at: "2024-03-01" }),
    node("F2", "note_folder", { title: "zeta", created_at: "2024-01-01" }),
    node("a", "note", { title: "Apple", created_at: "2024-02-01" }),
    node("u", "note", { title: null, created_at: "2024-04-01" }),
    node("F1", "note_folder", { title: "alpha", created_at: "2024-05-01" }),
    node("r", "note", { title: "ёжик", created_at: "2024-02-01" }),
    node("r2", "note", { title: "ель", created_at: "2024-02-01" }),
  ]
  const updated: Record<string, UpdatedAtInfo> = {
    a: { at: "2024-06-03", version: 2, byName: null },
    b: { at: "2024-06-01", version: 2, byName: null },
    F1: { at: "2024-06-09", version: 2, byName: null },
    F2: { at: "2024-06-08", version: 2, byName: null },
  }
  const cases: [string, SortField, SortDir, string[]][] = [
    [
      "by name: folders first, untitled first, Russian collation (Cyrillic before Latin, ё as е)",
      "name",
      "asc",
      ["F1", "F2", "u", "r", "r2", "a", "b"],
    ],
    ["by name descending keeps folders first", "name", "desc", ["F2", "F1", "b", "a", "r2", "r", "u"]],
    ["by creation, ties broken by title", "created", "asc", ["F2", "F1", "r", "r2", "a", "b", "u"]],
    ["by creation descending, ties by title descending", "created", "desc", ["F1", "F2", "u", "b", "a", "r2", "r"]],
    [
      "by change, newest first; unknown changes last, folders first",
      "updated",
      "desc",
      ["F1", "F2", "a", "b", "r2", "r", "u"],
    ],
    ["by change ascending: unknown changes first", "updated", "asc", ["F2", "F1", "u", "r", "r2", "b", "a"]],
  ]
  it.each(cases)("%s", (_n, field, dir, order) => {
    expect(sortTree(items, nodeComparator(field, dir, updated)).map((n) => n.id)).toEqual(order)
  })

  it("sorts every children list and leaves the cached nodes untouched", () => {
    const tree = buildFolderTree([
      row("F", "note_folder"),
      row("z", "note", ["F"], { title: "z", created_at: "2024-01-01" }),
      row("y", "note", ["F"], { title: "y", created_at: "2024-03-01" }),
      row("G", "note_folder", ["F"]),
    ])
    const before = shape(tree)
    const sorted = sortTree(tree, nodeComparator("created", "desc"))
    expect(shape(sorted)).toBe("F(G,y,z)")
    expect(shape(tree)).toBe(before)
  })

  it("an item inside two folders is sorted in both", () => {
    const tree = buildFolderTree([
      row("A", "note_folder", [], { title: "A" }),
      row("B", "note_folder", [], { title: "B" }),
      row("n2", "note", ["A", "B"], { title: "2" }),
      row("n1", "note", ["A", "B"], { title: "1" }),
      row("S", "note_folder", ["A", "B"], { title: "S" }),
    ])
    expect(shape(sortTree(tree, nodeComparator("name", "desc")))).toBe("B(S,n2,n1),A(S,n2,n1)")
  })
})

describe("flat lists", () => {
  const tree = [
    node("F", "note_folder", { title: "Trips" }, [
      node("n1", "note", { title: "Trip to Rome", is_orphan: false }),
      node("G", "note_folder", { title: "Old" }, [node("n2", "note", { title: "Trip 2001", is_orphan: true })]),
    ]),
    node("n3", "note", { title: "Shopping", is_orphan: true }),
    node("n4", "note", { title: null, is_orphan: true }),
  ]

  it("flattens depth-first, each parent before its children", () => {
    expect(flattenTree(tree).map((n) => n.id)).toEqual(["F", "n1", "G", "n2", "n3", "n4"])
  })

  it("lists an item standing in two folders once", () => {
    const shared = node("s", "note")
    const t = [node("A", "note_folder", {}, [shared]), node("B", "note_folder", {}, [shared])]
    expect(flattenTree(t).map((n) => n.id)).toEqual(["A", "s", "B"])
  })

  const cases: [string, string, boolean, string[]][] = [
    ["matching folders and items together, without their contents", "trip", false, ["F", "n1", "n2"]],
    ["orphans only", "", true, ["n2", "n3", "n4"]],
    ["both", "trip", true, ["n2"]],
    ["no match", "nothing", false, []],
  ]
  it.each(cases)("%s", (_n, search, orphans, ids) => {
    const flat = flatMatches(tree, search, orphans)
    expect(flat.map((n) => n.id)).toEqual(ids)
    expect(flat.every((n) => n.children.length === 0)).toBe(true)
  })
})

describe("reduceToIds", () => {
  const tree = [
    node("F", "folder", {}, [node("a", "file"), node("G", "folder", {}, [node("b", "file")])]),
    node("H", "folder", {}, [node("c", "file")]),
    node("d", "file"),
  ]
  const cases: [string, string[], string][] = [
    ["keeps the path down to a deep item", ["b"], "F(G(b))"],
    ["a kept folder without kept contents stays, empty", ["H"], "H"],
    ["several", ["a", "d"], "F(a),d"],
    ["nothing", [], ""],
  ]
  it.each(cases)("%s", (_n, keep, want) => {
    expect(shape(reduceToIds(tree, new Set(keep)))).toBe(want)
  })
})

describe("foldersHoldingFlagged", () => {
  const tree = [
    node("F", "note_folder", {}, [node("G", "note_folder", {}, [node("deep", "note")]), node("x", "note")]),
    node("H", "note_folder", {}, [node("y", "note")]),
    node("K", "note_folder", {}, [node("L", "note_folder", {}, [node("z", "note")])]),
  ]
  const cases: [string, string[], string[]][] = [
    ["every folder above a deep flagged item", ["deep"], ["F", "G"]],
    ["a flagged folder's own ancestors, not the folder itself", ["L"], ["K"]],
    ["a flagged folder with a flagged item inside opens too", ["L", "z"], ["K", "L"]],
    ["nothing flagged", [], []],
    ["a flagged root item opens nothing", ["y2"], []],
  ]
  it.each(cases)("%s", (_n, flagged, open) => {
    expect([...foldersHoldingFlagged(tree, new Set(flagged))].sort()).toEqual(open.sort())
  })
})

describe("empty card", () => {
  const base: EmptyInput = {
    search: "",
    host: false,
    answered: true,
    rowCount: 0,
    knownEmpty: false,
    showsNothing: true,
    pendingOn: true,
    pendingCount: 0,
  }
  const cases: [string, Partial<EmptyInput>, boolean][] = [
    ["a section with no rows", {}, true],
    ["a section with rows", { rowCount: 3 }, false],
    ["while the read has not answered (or failed)", { answered: false }, false],
    ["searching never empties a card", { search: "x" }, false],
    ["pending offers of the type keep the card", { pendingCount: 2 }, false],
    ["pending offers with the pending filter off do not", { pendingCount: 2, pendingOn: false }, true],
    ["host mode: known empty and nothing shown", { host: true, knownEmpty: true }, true],
    ["host mode: not yet known", { host: true, knownEmpty: false }, false],
    ["host mode: known empty but something shown", { host: true, knownEmpty: true, showsNothing: false }, false],
    ["host mode: pending offers do not count", { host: true, knownEmpty: true, pendingCount: 2 }, true],
    ["access mode: nothing shared", { sharedCount: 0, rowCount: 5 }, true],
    ["access mode: something shared", { sharedCount: 1 }, false],
  ]
  it.each(cases)("%s", (_n, over, want) => {
    expect(cardIsEmpty({ ...base, ...over })).toBe(want)
  })

  const texts: [string, boolean, string, string][] = [
    ["x", false, "sec.common.empty", "sec.common.notFound"],
    ["x", true, "sec.common.empty", "sec.common.notFound"],
    ["", true, "sec.mail.empty", "sec.common.noOrphans"],
    ["", false, "sec.mail.empty", "sec.mail.empty"],
  ]
  it.each(texts)("text for search %j, orphans %s", (search, orphans, key, want) => {
    expect(emptyTextKey(search, orphans, key)).toBe(want)
  })
})

describe("link counts", () => {
  const types = [
    { id: "p", type: "project" },
    { id: "q", type: "project" },
    { id: "t", type: "task" },
    { id: "a", type: "note" },
    { id: "b", type: "note" },
  ]
  const cases: [string, string[], { from_id: string; to_id: string }[], Record<string, Record<string, number>>][] = [
    [
      "one end among the ids counts the other",
      ["a"],
      [
        { from_id: "a", to_id: "p" },
        { from_id: "t", to_id: "a" },
      ],
      { a: { project: 1, task: 1 } },
    ],
    [
      "both ends among the ids count for each other",
      ["a", "b"],
      [{ from_id: "a", to_id: "b" }],
      { a: { note: 1 }, b: { note: 1 } },
    ],
    [
      "two links to the same item count once",
      ["a"],
      [
        { from_id: "a", to_id: "p" },
        { from_id: "p", to_id: "a" },
      ],
      { a: { project: 1 } },
    ],
    ["ends whose type was not read are skipped", ["a"], [{ from_id: "a", to_id: "secret" }], {}],
    ["a relation of an item with itself is not a link", ["a"], [{ from_id: "a", to_id: "a" }], {}],
    [
      "several of one type",
      ["t"],
      [
        { from_id: "t", to_id: "p" },
        { from_id: "t", to_id: "q" },
      ],
      { t: { project: 2 } },
    ],
  ]
  it.each(cases)("%s", (_n, ids, rel, want) => {
    expect(countLinks(ids, rel, types)).toEqual(want)
  })

  it("asks for the types of the counted ends only, each once", () => {
    expect(
      countedEnds(
        ["a", "b"],
        [
          { from_id: "a", to_id: "p" },
          { from_id: "b", to_id: "p" },
          { from_id: "a", to_id: "b" },
          { from_id: "a", to_id: "a" },
        ],
      ),
    ).toEqual(["a", "b", "p"])
  })
})

describe("title measurement cache", () => {
  it("remembers per width and text, and forgets everything past the limit", () => {
    const cache = createClampCache(3)
    cache.set(200, "a", true)
    cache.set(300, "a", false)
    expect([cache.get(200, "a"), cache.get(300, "a"), cache.get(200, "b")]).toEqual([true, false, undefined])
    cache.set(200, "b", true)
    expect(cache.size).toBe(3)
    cache.set(200, "b", false) // a known entry does not count as new
    expect(cache.size).toBe(3)
    cache.set(200, "c", true)
    expect(cache.size).toBe(1)
    expect([cache.get(200, "a"), cache.get(200, "c")]).toEqual([undefined, true])
  })
})
