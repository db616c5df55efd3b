import { describe, expect, it, vi } from "vitest"
import { splitHostRows, type TreeRow } from "../../data/trees"
import { unlinkRule } from "./linkRules"
import { relationList, removableKind, removableRelation, type RowRelation } from "./relationList"

vi.mock("../../data/backend", () => ({ backend: {} }))

const r = (kind: string, dir: "in" | "out" = "out"): RowRelation => ({ kind, dir })

describe("relationList", () => {
  const cases: [string, RowRelation[] | undefined, string | null, string | null, RowRelation[]][] = [
    [
      "relations sorted by kind name",
      [r("connected_to"), r("belongs_to")],
      "belongs_to",
      "out",
      [r("belongs_to"), r("connected_to")],
    ],
    [
      "the row's own relation while the relations are not read yet",
      undefined,
      "belongs_to",
      "out",
      [r("belongs_to", "out")],
    ],
    ["the host's container, seen from the row", undefined, "belongs_to", "in", [r("belongs_to", "in")]],
    ["an own relation without direction counts as pointing at the row", undefined, "tagged", null, [r("tagged", "in")]],
    ["the own kind is not added twice", [r("belongs_to", "out")], "belongs_to", "out", [r("belongs_to", "out")]],
    [
      "an own kind missing from the read is added",
      [r("connected_to")],
      "attached_to",
      "out",
      [r("attached_to"), r("connected_to")],
    ],
    ["a row that is only the content of a linked folder", undefined, null, null, []],
  ]
  it.each(cases)("%s", (_, host, kind, dir, want) => {
    expect(relationList(host, { rel_kind: kind, rel_dir: dir })).toEqual(want)
  })

  it("takes the tree's direction as it comes: both reads see the relation from the row", () => {
    const own = (rel_dir: string | null) => relationList(undefined, { rel_kind: "belongs_to", rel_dir })[0].dir
    expect([own("out"), own("in"), own(null), own("sideways")]).toEqual(["out", "in", "in", "in"])
  })
})

describe("removableKind", () => {
  const cases: [string, RowRelation[], string | null][] = [
    ["alphabetically first of two", [r("belongs_to"), r("connected_to")], "belongs_to"],
    ["embedding is skipped", [r("embedded_in"), r("tagged")], "tagged"],
    ["only embedded: nothing to remove", [r("embedded_in")], null],
    ["nothing linked", [], null],
    ["a kind the client does not know", [r("zz_new")], "zz_new"],
  ]
  it.each(cases)("%s", (_, list, want) => {
    expect(removableKind(list)).toBe(want)
  })

  it("after removing the first kind the next one is offered", () => {
    const list = relationList([r("belongs_to"), r("connected_to")], { rel_kind: "belongs_to", rel_dir: "out" })
    expect(removableKind(list)).toBe("belongs_to")
    const after = relationList([r("connected_to")], { rel_kind: "connected_to", rel_dir: "out" })
    expect(removableKind(after)).toBe("connected_to")
  })
})

describe("a split row's own relation, before the host relations arrive", () => {
  // A project's page as its host read gives it: a sub-project and the project it sits in.
  const tree = (id: string, rel_dir: "in" | "out"): TreeRow => ({
    id,
    title: id,
    item_type: "project",
    created_at: "2024-01-01T00:00:00Z",
    my_level: "owner",
    is_orphan: false,
    parents: null,
    rel_kind: "belongs_to",
    rel_dir,
  })
  const split = splitHostRows([tree("sub", "out"), tree("outer", "in")], "project", "project")
  const cases: [string, "down" | "up", string, Record<string, string>][] = [
    ["the sub-project leaves the host", "down", "sub", { p_item: "sub", p_container: "H" }],
    ["the host leaves the project it sits in", "up", "outer", { p_item: "H", p_container: "outer" }],
  ]
  it.each(cases)("%s", (_, side, id, params) => {
    const [node] = split[side]
    expect(node.id).toBe(id)
    const rel = removableRelation(relationList(undefined, node)) as RowRelation
    const plan = unlinkRule("project", { id: "H", type: "project" }, { id: node.id, type: "project" }, rel)
    expect(plan).toEqual({ mode: "steps", steps: [{ rpc: "remove_belongs_to", params }] })
  })
})
