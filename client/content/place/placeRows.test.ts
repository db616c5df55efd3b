import { describe, expect, it } from "vitest"
import type { TreeNode, TreeRow } from "../../data/trees"
import { categoryCounts, mapPoints, placeInfo, withCategory } from "./placeRows"

const row = (id: string, extra: Record<string, unknown>, type = "place") =>
  ({
    id,
    title: id,
    item_type: type,
    created_at: "2026-01-01",
    my_level: "owner",
    is_orphan: true,
    parents: [],
    ...extra,
  }) as unknown as TreeRow
const node = (id: string, type = "place", children: TreeNode[] = []): TreeNode => ({
  id,
  title: id,
  type,
  created_at: "2026-01-01",
  my_level: "owner",
  is_orphan: true,
  rel_kind: null,
  rel_dir: null,
  children,
})

const info = placeInfo([
  row("cafe", { lat: 41.7, lng: 2.9, category: "restaurant" }),
  row("home", { lat: null, lng: null, category: "home" }),
  row("bar", { lat: 41.8, lng: 3.0, category: "restaurant" }),
  row("odd", { lat: 1, lng: 2, category: "volcano" }),
  row("blank", { category: null }),
  row("box", {}, "place_folder"),
])

describe("places card", () => {
  it("counts the categories in their order, unknown keys after them, the chosen one even when empty", () => {
    expect(categoryCounts(info, "all")).toEqual([
      ["home", 1],
      ["restaurant", 2],
      ["other", 1],
      ["volcano", 1],
    ])
    expect(categoryCounts(info, "park")).toContainEqual(["park", 0])
  })

  it("a chosen category lists its places flat, each once, without folders", () => {
    // The bar sits both inside the folder and at the top level.
    const tree = [node("box", "place_folder", [node("bar"), node("home")]), node("cafe"), node("bar")]
    expect(withCategory(tree, info, "restaurant").map((n) => [n.id, n.children.length])).toEqual([
      ["bar", 0],
      ["cafe", 0],
    ])
    expect(withCategory(tree, info, "all")).toEqual(tree)
    expect(withCategory(tree, info, "park")).toEqual([])
  })

  it("maps only the listed places that have a point", () => {
    const tree = [node("box", "place_folder", [node("cafe"), node("home")]), node("odd"), node("cafe")]
    expect(mapPoints(tree, info).map((p) => p.id)).toEqual(["cafe", "odd"])
  })
})
