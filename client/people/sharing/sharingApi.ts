// The calls of sharing: what can be offered and to whom, offering a bundle,
// who holds an item, taking access back, and the recipient's side of offers.
import { queryOptions } from "@tanstack/react-query"
import { levelRank } from "../../data/levels"
import { queryKey } from "../../data/queryKeys"
import { callRpc, callRpcValue, firstRow, rowsOf } from "../../data/rpc"

/** The levels that can be offered, lowest first. */
export const SHARE_LEVELS = ["reader", "commenter", "editor", "owner"] as const
export type ShareLevel = (typeof SHARE_LEVELS)[number]

export interface Candidate {
  id: string
  item_type: string
  title: string | null
  shareable: boolean
  reason: string | null
}

export interface ExistingAccess {
  level: string
  state: string
}

export interface Grantee {
  user_id: string
  display_name: string | null
  level: string
  state: string
}

export interface Owner {
  user_id: string
  name: string | null
  is_me: boolean
}

export interface SharedItem {
  item_id: string
  item_type: string
  title: string | null
  level: string
  state: string
}

export interface PendingOffer {
  item_id: string
  type: string
  title: string | null
  level: string
  hidden: boolean
  from_name: string | null
}

export interface OfferPreview {
  type: string
  title: string | null
  body: string | null
  created_at: string
  level: string
  owner_id: string
  owner_name: string | null
}

export interface ApplyRow {
  item_id: string
  ok: boolean
  err: string | null
}

/** The candidates of an item's bundle, or of a whole section. */
export function candidatesQuery(scope: { item: string } | { type: string }) {
  const key: readonly unknown[] =
    "item" in scope ? queryKey("sharePreview", scope.item) : queryKey("shareCandidates", scope.type)
  return queryOptions({
    queryKey: key,
    queryFn: async () =>
      rowsOf<Candidate>(
        "item" in scope
          ? await callRpcValue("share_preview", { p_item: scope.item })
          : await callRpcValue("share_candidates", { p_type: scope.type }),
      ),
  })
}

export function shareExistingQuery(target: string, ids: readonly string[]) {
  return queryOptions({
    queryKey: queryKey("shareExisting", target, ids),
    queryFn: async () => {
      const rows = rowsOf<ExistingAccess & { item_id: string }>(
        await callRpcValue("share_existing_access", { p_target: target, p_items: [...ids] }),
      )
      return new Map(rows.map((r) => [r.item_id, { level: r.level, state: r.state }]))
    },
  })
}

export async function shareApply(target: string, level: ShareLevel, items: readonly string[]): Promise<ApplyRow[]> {
  return rowsOf<ApplyRow>(await callRpcValue("share_apply", { p_target: target, p_level: level, p_items: [...items] }))
}

/** What a share's answer reports: rows that came back granted and the real failures. */
export function applyOutcome(rows: readonly ApplyRow[]): { done: number; failures: ApplyRow[] } {
  return {
    done: rows.filter((r) => r.ok).length,
    // A bundle fails as a whole: the rows it only rolled back are not failures of their own.
    failures: rows.filter((r) => !r.ok && r.err !== "ROLLED_BACK"),
  }
}

export type BlockNote =
  | { key: "ui.share.notShareable" }
  | { key: "ui.share.haveOwner" }
  | { key: "ui.share.havePending" | "ui.share.haveAssignee" | "ui.share.haveAccepted"; level: string }

/**
 * Why a candidate cannot be offered at the level, or null when it can: not
 * shareable at all, or the recipient already holds (or was offered) as much.
 */
export function blockNote(c: Candidate, existing: ExistingAccess | undefined, level: ShareLevel): BlockNote | null {
  if (!c.shareable) return { key: "ui.share.notShareable" }
  if (!existing || levelRank(existing.level) < levelRank(level)) return null
  switch (existing.state) {
    case "owner":
      return { key: "ui.share.haveOwner" }
    case "pending":
      return { key: "ui.share.havePending", level: existing.level }
    case "assignee":
      return { key: "ui.share.haveAssignee", level: existing.level }
    default:
      return { key: "ui.share.haveAccepted", level: existing.level }
  }
}

/** Folder types count as the section of what they hold. */
const FOLDER_SECTION: Record<string, string> = {
  note_folder: "note",
  list_folder: "list",
  mail_folder: "mail",
  contact_folder: "contact",
  chat_folder: "chat",
  place_folder: "place",
  folder: "file",
}
const SECTION_ORDER = [
  "task",
  "event",
  "list",
  "note",
  "folder",
  "file",
  "project",
  "space",
  "place",
  "contact",
  "chat",
  "mail",
  "tag",
]

export function sectionOfType(type: string): string {
  return FOLDER_SECTION[type] ?? type
}

/** Candidates grouped by section, in the order of the sections; unknown types after them by name. */
export function groupCandidates(cands: readonly Candidate[]): { section: string; items: Candidate[] }[] {
  const groups = new Map<string, Candidate[]>()
  for (const c of cands) {
    const s = sectionOfType(c.item_type)
    const g = groups.get(s)
    if (g) g.push(c)
    else groups.set(s, [c])
  }
  const rank = (s: string) => {
    const i = SECTION_ORDER.indexOf(s)
    return i < 0 ? SECTION_ORDER.length : i
  }
  return [...groups.entries()]
    .sort(([a], [b]) => rank(a) - rank(b) || a.localeCompare(b))
    .map(([section, items]) => ({ section, items }))
}

export function granteesQuery(item: string) {
  return queryOptions({
    queryKey: queryKey("grantees", item),
    queryFn: async () => rowsOf<Grantee>(await callRpcValue("grantees_of", { p_item: item })),
  })
}

export function ownersQuery(item: string) {
  return queryOptions({
    queryKey: queryKey("owners", item),
    queryFn: async () => rowsOf<Owner>(await callRpcValue("item_owners", { p_ids: [item] })),
  })
}

export function revokeAccess(target: string, scope: string): Promise<void> {
  return callRpc("revoke_access", { p_target: target, p_scope: scope })
}

export function sharedWithQuery(user: string) {
  return queryOptions({
    queryKey: queryKey("sharedWith", user),
    queryFn: async () => rowsOf<SharedItem>(await callRpcValue("items_shared_with", { p_user: user })),
  })
}

export function pendingOffersQuery() {
  return queryOptions({
    queryKey: queryKey("pendingOffers"),
    queryFn: async () => rowsOf<PendingOffer>(await callRpcValue("my_pending_offers")),
  })
}

export function offerPreviewQuery(item: string) {
  return queryOptions({
    queryKey: queryKey("offerPreview", item),
    queryFn: async () => firstRow<OfferPreview>(await callRpcValue("get_offer_preview", { p_item: item })),
  })
}

/** Accepts or declines an offer; ownership offers have calls of their own. */
export function answerOffer(offer: { item_id: string; level: string }, accept: boolean): Promise<void> {
  if (offer.level === "owner") {
    return accept
      ? callRpc("accept_ownership", { p_scope: offer.item_id })
      : callRpc("decline_ownership", { p_scope: offer.item_id })
  }
  return accept
    ? callRpc("accept_offer", { p_scope: offer.item_id, p_level: offer.level })
    : callRpc("decline_offer", { p_scope: offer.item_id })
}

export function hideOffer(owner: string, item: string, hidden = true): Promise<void> {
  return callRpc("hide_offer", { p_owner: owner, p_scope: item, p_hidden: hidden })
}
