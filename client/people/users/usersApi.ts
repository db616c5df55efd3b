// The calls about other users: finding them, the caller's relation to them
// (pin and trust), what the caller has to do with them, and contact cards
// linked to their accounts.
import { queryOptions } from "@tanstack/react-query"
import { queryKey } from "../../data/queryKeys"
import { callRpc, callRpcValue, firstRow, rowsOf } from "../../data/rpc"

export interface UserSummary {
  user_id: string
  display_name: string | null
  trust: string
  has_card: boolean
  reachable: boolean
}

export interface UserHit {
  user_id: string
  display_name: string | null
}

export interface UserView {
  user_id: string
  display_name: string | null
  is_me: boolean
  contact_id: string | null
  contact_item_id: string | null
  contact_name: string | null
}

export interface UserRelation {
  pinned: boolean
  trust: string
  reachable: boolean
}

export interface FootprintRow {
  kind: string
  item_id: string
  title: string | null
  item_type: string
  level: string | null
  state: string | null
}

export interface ContactRow {
  id: string
  title: string | null
  linked_user_id: string | null
  handle: string | null
}

export interface Person {
  id: string
  linked_user_id: string | null
  handle: string | null
  is_me: boolean
}

export const TRUST_VALUES = ["neutral", "reader", "commenter", "editor", "owner", "blocked"] as const
export type Trust = (typeof TRUST_VALUES)[number]

export function myUsersQuery() {
  return queryOptions({
    queryKey: queryKey("myUsers"),
    queryFn: async () => rowsOf<UserSummary>(await callRpcValue("list_my_users")),
  })
}

async function searchUsers(text: string, excludeCarded: boolean): Promise<UserHit[]> {
  return rowsOf<UserHit>(
    await callRpcValue("search_users", { p_query: text, p_limit: 20, p_exclude_carded: excludeCarded }),
  )
}

/** The users page's search ("dir"), the share dialog's, or the account-link dialog's (carded users left out). */
/** The users page's search ("dir"), the share dialog's, or the account-link dialog's (carded users left out). */
export function searchUsersQuery(text: string, scope: "dir" | "share" | "link") {
  const key: readonly unknown[] =
    scope === "share"
      ? queryKey("shareSearch", text)
      : scope === "dir"
        ? queryKey("searchUsers", text, "dir")
        : queryKey("searchUsers", text)
  return queryOptions({ queryKey: key, queryFn: () => searchUsers(text, scope === "link") })
}

export function userViewQuery(user: string) {
  return queryOptions({
    queryKey: queryKey("userView", user),
    queryFn: async () => firstRow<UserView>(await callRpcValue("get_user_view", { p_user: user })),
  })
}

export function userRelationQuery(user: string) {
  return queryOptions({
    queryKey: queryKey("userRelation", user),
    queryFn: async (): Promise<UserRelation> => {
      const r = firstRow<Partial<UserRelation>>(await callRpcValue("my_user_relation", { p_user: user }))
      return { pinned: r?.pinned ?? false, trust: r?.trust ?? "neutral", reachable: r?.reachable ?? true }
    },
  })
}

export function userFootprintQuery(user: string) {
  return queryOptions({
    queryKey: queryKey("userFootprint", user),
    queryFn: async () => rowsOf<FootprintRow>(await callRpcValue("user_footprint", { p_user: user })),
  })
}

export function setPinned(user: string, pinned: boolean): Promise<void> {
  return pinned
    ? callRpc("set_connection", { p_other: user, p_tier: 1 })
    : callRpc("remove_connection", { p_other: user })
}

/**
 * The intake rule behind a trust value. Ownership trust accepts access up to
 * editing and ownership itself; blocking declines both.
 */
export function setTrust(user: string, trust: Trust): Promise<void> {
  const base = { p_match_kind: "issuer", p_match_issuer: user }
  switch (trust) {
    case "neutral":
      return callRpc("remove_intake_rule", base)
    case "blocked":
      return callRpc("set_intake_rule", {
        ...base,
        p_disposition: "auto_decline",
        p_owner_disposition: "auto_decline",
      })
    case "owner":
      return callRpc("set_intake_rule", {
        ...base,
        p_disposition: "auto_accept",
        p_auto_cap: "editor",
        p_owner_disposition: "auto_accept",
      })
    default:
      return callRpc("set_intake_rule", {
        ...base,
        p_disposition: "auto_accept",
        p_auto_cap: trust,
        p_owner_disposition: "ask",
      })
  }
}

export async function reevaluateOffersFrom(user: string): Promise<number> {
  return Number(await callRpcValue("reevaluate_offers_from", { p_owner: user })) || 0
}

export function myContactsQuery(showAll = false) {
  return queryOptions({
    queryKey: queryKey("items", "contact", showAll),
    queryFn: async () => rowsOf<ContactRow>(await callRpcValue("list_my_contacts", { p_show_all: showAll })),
  })
}

export function personQuery(contact: string) {
  return queryOptions({
    queryKey: queryKey("person", contact),
    queryFn: async () => firstRow<Person>(await callRpcValue("get_person", { p_cd: contact })),
  })
}

/** Links the card to an account, or unlinks it with null. */
export function linkContactAccount(contact: string, user: string | null): Promise<void> {
  return callRpc("link_contact_account", { p_contact: contact, p_user: user })
}
