// The calls of the hidden page: the user's hidden items, taking one back,
// and the invitations the user put aside.
import { queryOptions } from "@tanstack/react-query"
import { queryKey } from "../../data/queryKeys"
import { callRpc, callRpcValue, rowsOf } from "../../data/rpc"

export interface HiddenRow {
  id: string
  type: string
  title: string | null
  hidden_at: string
}

/** An invitation the user hid, as the sharing procedures answer it. */
export interface HiddenOfferRow {
  item_id: string
  type: string | null
  title: string | null
  owner_id: string
  from_name: string | null
}

export async function readHiddenRows(): Promise<HiddenRow[]> {
  return rowsOf<HiddenRow>(await callRpcValue("list_my_hidden"))
}

export function hiddenRowsQuery() {
  return queryOptions({ queryKey: queryKey("hiddenList"), queryFn: readHiddenRows })
}

export function unhideItem(id: string): Promise<void> {
  return callRpc("unhide", { p_id: id })
}

export async function readHiddenOffers(): Promise<HiddenOfferRow[]> {
  return rowsOf<HiddenOfferRow>(await callRpcValue("my_hidden_offers"))
}

export function hiddenOffersQuery() {
  return queryOptions({ queryKey: queryKey("hiddenOffers"), queryFn: readHiddenOffers })
}

export function showOffer(offer: Pick<HiddenOfferRow, "owner_id" | "item_id">): Promise<void> {
  return callRpc("hide_offer", { p_owner: offer.owner_id, p_scope: offer.item_id, p_hidden: false })
}
