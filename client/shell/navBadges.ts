// Counts and dots drawn around the navigation's section icons.
import { useQuery } from "@tanstack/react-query"
import { callRpcValue, rowsOf } from "../data/rpc"
import { freshness, queryKey } from "../data/queryKeys"
import { useChangedItems, useCommentedItems, type ActivitySet } from "../items/journal/activitySets"
import { useSession } from "../session/SessionProvider"

export type BadgeMap = Readonly<Record<string, number>>

export interface Badges {
  count: number
  important: boolean
  changed: boolean
  commented: boolean
}

export const NO_BADGES: Badges = { count: 0, important: false, changed: false, commented: false }

interface BadgeRow {
  key: string
  cnt: number | string | null
}

export function badgeMapFromRows(rows: readonly BadgeRow[]): BadgeMap {
  const out: Record<string, number> = {}
  for (const r of rows) {
    const n = Number(r.cnt)
    if (typeof r.key === "string" && Number.isFinite(n)) out[r.key] = n
  }
  return out
}

export async function fetchNavBadges(): Promise<BadgeMap> {
  return badgeMapFromRows(rowsOf<BadgeRow>(await callRpcValue("nav_badges")))
}

export interface BadgeSources {
  badges: BadgeMap
  changed: ActivitySet
  commented: ActivitySet
}

/** The badges of one navigation entry; entries without a type have none. */
export function badgesFor(type: string | undefined, src: BadgeSources): Badges {
  if (!type) return NO_BADGES
  const own = src.badges[type] ?? 0
  const unread = type === "chat" ? (src.badges.chat_unread ?? 0) : 0
  return {
    count: own + unread,
    important: (src.badges[`important:${type}`] ?? 0) > 0,
    changed: (src.changed.counts[type] ?? 0) > 0,
    commented: (src.commented.counts[type] ?? 0) > 0,
  }
}

/** Sum of the counts and every kind of dot that any of the entries shows. */
export function combineBadges(list: readonly Badges[]): Badges {
  return list.reduce(
    (acc, b) => ({
      count: acc.count + b.count,
      important: acc.important || b.important,
      changed: acc.changed || b.changed,
      commented: acc.commented || b.commented,
    }),
    NO_BADGES,
  )
}

/** Everything the badges are made of; a failed or missing read simply adds nothing. */
export function useBadgeSources(): BadgeSources {
  const { session } = useSession()
  const { data } = useQuery({
    queryKey: queryKey("navBadges"),
    queryFn: fetchNavBadges,
    enabled: !!session,
    ...freshness("navBadges"),
  })
  const changed = useChangedItems()
  const commented = useCommentedItems()
  return { badges: data ?? {}, changed, commented }
}
