// The signed-in user's access level on an item.
export const ACCESS_LEVELS = ["owner", "editor", "commenter", "reader"] as const
export type AccessLevel = (typeof ACCESS_LEVELS)[number]

export function isAccessLevel(v: unknown): v is AccessLevel {
  return typeof v === "string" && (ACCESS_LEVELS as readonly string[]).includes(v)
}

const RANK: Record<AccessLevel | "none", number> = { none: 0, reader: 1, commenter: 2, editor: 3, owner: 4 }

/** Orders levels for comparison; anything that is not a level ranks as none (0). */
export function levelRank(level: string | null | undefined): number {
  return level && Object.prototype.hasOwnProperty.call(RANK, level) ? RANK[level as AccessLevel] : 0
}

/** A level that is known and below editing: the item can only be looked at. */
export function isReadOnly(level: string | null | undefined): boolean {
  return !!level && levelRank(level) < levelRank("editor")
}
