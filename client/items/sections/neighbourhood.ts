// The links of one item with the items at their other ends, as far as the
// user can see them, and their summary per type for the links badge.
import { queryKey } from "../../data/queryKeys"
import { pointsUp, type RelationDir } from "../../data/relations"
import { readItemTitles, readNeighbourRelations, type ItemTitleRow } from "../../data/tables"

/** A relation of the item, seen from the item ("out": the item is the `from_id`), and its other end. */
export interface NeighbourLink {
  kind: string
  dir: RelationDir
  item: ItemTitleRow
}

export async function readNeighbourhood(id: string): Promise<NeighbourLink[]> {
  const { out, in: incoming } = await readNeighbourRelations(id)
  const links = [
    ...out.map((r) => ({ kind: r.kind, dir: "out" as const, other: r.to_id })),
    ...incoming.map((r) => ({ kind: r.kind, dir: "in" as const, other: r.from_id })),
  ]
  if (links.length === 0) return []
  const items = await readItemTitles([...new Set(links.map((l) => l.other))])
  const byId = new Map(items.map((i) => [i.id, i]))
  const kept: NeighbourLink[] = []
  for (const l of links) {
    const item = byId.get(l.other)
    if (item) kept.push({ kind: l.kind, dir: l.dir, item })
  }
  return kept
}

export function neighbourhoodQuery(id: string) {
  return { queryKey: queryKey("neighborhood", id), queryFn: () => readNeighbourhood(id) }
}

/** Whether the other end lies above the item: its container, place or tag; for an attendee, the event. */
export function isUp(link: Pick<NeighbourLink, "kind" | "dir">): boolean {
  return pointsUp(link.kind, link.dir)
}

export interface TypeSummary {
  type: string
  up: number
  down: number
}

/** Distinct items up and down per type, the busiest type first. */
export function summarise(links: readonly NeighbourLink[]): TypeSummary[] {
  const per = new Map<string, { up: Set<string>; down: Set<string> }>()
  for (const l of links) {
    let e = per.get(l.item.type)
    if (!e) per.set(l.item.type, (e = { up: new Set(), down: new Set() }))
    ;(isUp(l) ? e.up : e.down).add(l.item.id)
  }
  return [...per.entries()]
    .map(([type, e]) => ({ type, up: e.up.size, down: e.down.size }))
    .sort((a, b) => b.up + b.down - (a.up + a.down))
}
