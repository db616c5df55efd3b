// Every key of the query cache, in one table. Call sites build keys only
// through queryKey/keyPrefix, so a typo is a compile error and invalidation by
// prefix always matches what the reads stored.
import type { QueryClient } from "@tanstack/react-query"

type Ids = readonly string[]
type ShowAll = boolean

/** Arguments that follow the name in each key. */
export interface QueryKeyArgs {
  item: [id: string]
  mylevels: [ids: Ids]
  mylevel: [id: string]
  creators: [ids: Ids]
  itemCreators: [ids: Ids]
  updatedAt: [ids: Ids]
  hostCounts: [host: string]
  hostRelations: [host: string, ids: Ids]
  neighborhood: [id: string]
  connections: [ids: Ids] | [scope: "search", ids: Ids]
  noteTree: [showAll: ShowAll]
  listTree: [showAll: ShowAll]
  fileTree: [showAll: ShowAll]
  mailTree: [showAll: ShowAll]
  contactTree: [showAll: ShowAll]
  chatTree: [showAll: ShowAll]
  placeTree: [showAll: ShowAll]
  noteTreeForHost: [host: string, showAll: ShowAll]
  listTreeForHost: [host: string, showAll: ShowAll]
  fileTreeForHost: [host: string, showAll: ShowAll]
  mailTreeForHost: [host: string, showAll: ShowAll]
  contactTreeForHost: [host: string, showAll: ShowAll]
  chatTreeForHost: [host: string, showAll: ShowAll]
  placeTreeForHost: [host: string, showAll: ShowAll]
  projectsForest: [scope: "all", showAll: ShowAll]
  spacesForest: [scope: "all", showAll: ShowAll]
  projectsHost: [host: string, showAll: ShowAll]
  spacesHost: [host: string, showAll: ShowAll]
  projectDatesFor: [ids: Ids]
  projectDates: [id: string]
  /** The chosen icon of a project or a space. */
  itemIcon: [id: string]
  tasksFor: [scope: "all", showAll: ShowAll]
  tasksHost: [host: string, showAll: ShowAll]
  taskDetails: [id: string]
  taskAssignees: [taskIds: Ids]
  assignees: [taskId: string]
  myAssignment: [taskId: string]
  pendingTasks: []
  events: [scope: "all", showAll: ShowAll]
  eventsForHost: [host: string, showAll: ShowAll]
  /** The events page's rows: the section's, each with its details. */
  eventRows: [showAll: ShowAll]
  eventDetails: [id: string]
  eventExceptions: [eventIds: Ids]
  items: [type: "contact", showAll: ShowAll]
  contactDetails: [id: string]
  person: [contactId: string]
  placeDetails: [id: string]
  fileDetails: [id: string]
  fileHref: [id: string, storagePath: string]
  fileVariants: [id: string]
  listData: [id: string]
  mailDetails: [id: string]
  chat: [id: string]
  chats: []
  messages: [anchor: string]
  mentions: [id: string]
  refSearch: [query: string]
  tags: [] | [host: string]
  tagCounts: []
  changedItems: []
  commentedItems: []
  importantItems: []
  navBadges: []
  activityFeed: []
  hidden: []
  hiddenList: []
  hidePreview: [id: string]
  trash: []
  hiddenOffers: []
  pendingOffers: []
  offerPreview: [id: string]
  grantees: [id: string]
  owners: [id: string]
  shareCandidates: [itemType: string]
  sharePreview: [id: string]
  shareExisting: [userId: string, ids: Ids]
  shareSearch: [query: string]
  sharedWith: [userId: string]
  searchUsers: [query: string] | [query: string, scope: "dir" | "assign"]
  myUsers: []
  userView: [userId: string]
  userRelation: [userId: string]
  userFootprint: [userId: string]
  myStatus: []
  usageStats: []
  adminUsage: []
  inboundAddresses: []
  prefs: []
  insertSearch: [query: string]
}

export type QueryKeyName = keyof QueryKeyArgs

type NamesWithArgs<A> = {
  [N in QueryKeyName]: QueryKeyArgs[N] extends A ? (A extends QueryKeyArgs[N] ? N : never) : never
}[QueryKeyName]

/**
 * The keys of a section read: one name without host and one with a host.
 * "flag": [showAll] and [host, showAll]; "all": ["all", showAll] and
 * [host, showAll]; "plain": [] and [host] (a read with no show-all flag).
 */
export type SectionKeys =
  | { pattern: "flag"; own: NamesWithArgs<[showAll: ShowAll]>; host: NamesWithArgs<[host: string, showAll: ShowAll]> }
  | {
      pattern: "all"
      own: NamesWithArgs<[scope: "all", showAll: ShowAll]>
      host: NamesWithArgs<[host: string, showAll: ShowAll]>
    }
  | { pattern: "plain"; own: "tags"; host: "tags" }

/** The key of a section read without host. */
export function sectionKey(keys: SectionKeys, showAll: boolean): readonly unknown[] {
  if (keys.pattern === "plain") return queryKey(keys.own)
  return keys.pattern === "all" ? normalise(keys.own, ["all", showAll]) : normalise(keys.own, [showAll])
}

/** The key of a section read with a host. */
export function sectionHostKey(keys: SectionKeys, host: string, showAll: boolean): readonly unknown[] {
  return keys.pattern === "plain" ? queryKey(keys.host, host) : normalise(keys.host, [host, showAll])
}

/** Drops a section's reads with and without host. */
export async function invalidateSectionKeys(client: QueryClient, keys: SectionKeys): Promise<void> {
  const names = new Set<string>([keys.own, keys.host])
  await Promise.all([...names].map((n) => client.invalidateQueries({ queryKey: [n] })))
}

export type QueryKeyOf<N extends QueryKeyName> = readonly [N, ...QueryKeyArgs[N]]

/** Every leading part of an argument list, the empty one included. */
type Prefixes<T extends readonly unknown[]> = T extends readonly [...infer Head, unknown] ? T | Prefixes<Head> : T

export type QueryKeyPrefixArgs<N extends QueryKeyName> = Prefixes<QueryKeyArgs[N]>

// Reads whose answer does not depend on the order of their ids: the ids go
// into the key sorted, so the same set always hits the same stored read.
const SORTED_ID_ARG: Partial<Record<QueryKeyName, number>> = {
  mylevels: 0,
  creators: 0,
  updatedAt: 0,
  hostRelations: 1,
  projectDatesFor: 0,
  taskAssignees: 0,
  eventExceptions: 0,
}

function normalise(name: QueryKeyName, args: readonly unknown[]): unknown[] {
  const at = SORTED_ID_ARG[name]
  if (at === undefined || !Array.isArray(args[at])) return [name, ...args]
  const copy = [...args]
  copy[at] = [...(args[at] as string[])].sort()
  return [name, ...copy]
}

/** The full key of one read. */
export function queryKey<N extends QueryKeyName>(name: N, ...args: QueryKeyArgs[N]): QueryKeyOf<N> {
  return normalise(name, args) as unknown as QueryKeyOf<N>
}

/** A leading part of keys, for invalidation: matches every key that begins with it. */
export function keyPrefix<N extends QueryKeyName>(name: N, ...args: QueryKeyPrefixArgs<N>): readonly unknown[] {
  return normalise(name, args)
}

/** Drops every stored read under the prefix; screens that show one read again. */
export function invalidateKeys<N extends QueryKeyName>(
  client: QueryClient,
  name: N,
  ...args: QueryKeyPrefixArgs<N>
): Promise<void> {
  return client.invalidateQueries({ queryKey: keyPrefix(name, ...args) })
}

/** After writes that can change anything (drag-and-drop actions, hiding, trash, sharing). */
export function invalidateEverything(client: QueryClient): Promise<void> {
  return client.invalidateQueries()
}

export interface Freshness {
  staleTime?: number
  refetchInterval?: number
}

const POLLED: Freshness = { staleTime: 60_000, refetchInterval: 60_000 }

/** Reads with their own freshness; every other read counts as stale at once. */
export const KEY_FRESHNESS: Partial<Record<QueryKeyName, Freshness>> = {
  updatedAt: { staleTime: 30_000 },
  hostRelations: { staleTime: 30_000 },
  changedItems: POLLED,
  commentedItems: POLLED,
  importantItems: POLLED,
  navBadges: POLLED,
}

export function freshness(name: QueryKeyName): Freshness {
  return KEY_FRESHNESS[name] ?? {}
}
