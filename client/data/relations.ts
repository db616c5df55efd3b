// Kinds of links between items and which way a link points from one of its ends.

export const RELATION_KINDS = [
  "belongs_to",
  "connected_to",
  "located_at",
  "attending",
  "attached_to",
  "assigned",
  "tagged",
  "embedded_in",
] as const
export type RelationKind = (typeof RELATION_KINDS)[number]

/** One row of the `relations` table. */
export interface RelationRow {
  from_id: string
  to_id: string
  kind: string
}

/**
 * A relation seen from one of its ends: "out" when that end is the `from_id`
 * (a note inside a project, seen from the note), "in" when it is the `to_id`.
 * Every read gives directions this way: `rel_dir` of the tree rows, `dir` of
 * the host relations and of the neighbourhood.
 */
export type RelationDir = "in" | "out"

/** A direction as a read gives it: "out" stays "out", anything else counts as "in". */
export function relationDir(value: string | null | undefined): RelationDir {
  return value === "out" ? "out" : "in"
}

/**
 * Whether the other end lies above the end the relation is seen from: the
 * container of an item, the place it is at, the tag it carries. Attending
 * reads the other way: an event holds its attendees below it.
 */
export function pointsUp(kind: string, dir: RelationDir): boolean {
  return kind === "attending" ? dir === "in" : dir === "out"
}
