// What the places card adds to the shared tree: each row's point and
// category, the counts of the category filter, the filtered flat list and the
// places the overview map shows.
import type { TreeNode, TreeRow } from "../../data/trees"
import { flattenTree } from "../../items/sections/treeView"
import { CATEGORIES } from "./placeForm"

export interface PlaceInfo {
  lat: number | null
  lng: number | null
  category: string
}

export function placeInfo(rows: readonly TreeRow[]): Map<string, PlaceInfo> {
  const out = new Map<string, PlaceInfo>()
  for (const r of rows as readonly (TreeRow & Partial<Record<"lat" | "lng" | "category", unknown>>)[]) {
    if (r.item_type !== "place") continue
    out.set(r.id, {
      lat: typeof r.lat === "number" ? r.lat : null,
      lng: typeof r.lng === "number" ? r.lng : null,
      category: typeof r.category === "string" && r.category !== "" ? r.category : "other",
    })
  }
  return out
}

/** The places of the tree counted by category: the known ones in their order, then unknown keys. */
export function categoryCounts(info: ReadonlyMap<string, PlaceInfo>, chosen: string): [string, number][] {
  const counts = new Map<string, number>()
  for (const p of info.values()) counts.set(p.category, (counts.get(p.category) ?? 0) + 1)
  if (chosen !== "all" && !counts.has(chosen)) counts.set(chosen, 0)
  const known = CATEGORIES.filter((c) => counts.has(c))
  const unknown = [...counts.keys()].filter((c) => !(CATEGORIES as readonly string[]).includes(c)).sort()
  return [...known, ...unknown].map((c) => [c, counts.get(c)!])
}

/** A chosen category: the places of that category as a flat list, folders left out. */
export function withCategory(
  shown: readonly TreeNode[],
  info: ReadonlyMap<string, PlaceInfo>,
  category: string,
): TreeNode[] {
  if (category === "all") return [...shown]
  const seen = new Set<string>()
  return flattenTree(shown)
    .filter((n) => n.type === "place" && info.get(n.id)?.category === category && !seen.has(n.id) && !!seen.add(n.id))
    .map((n) => ({ ...n, children: [] }))
}

export interface MapPoint {
  id: string
  title: string | null
  lat: number
  lng: number
}

/** The listed places that have a point, each once. */
export function mapPoints(shown: readonly TreeNode[], info: ReadonlyMap<string, PlaceInfo>): MapPoint[] {
  const out = new Map<string, MapPoint>()
  for (const n of flattenTree(shown)) {
    const p = info.get(n.id)
    if (n.type === "place" && p && p.lat !== null && p.lng !== null && !out.has(n.id)) {
      out.set(n.id, { id: n.id, title: n.title, lat: p.lat, lng: p.lng })
    }
  }
  return [...out.values()]
}
