// The reads and small writes of the item page itself.
import { queryOptions } from "@tanstack/react-query"
import { queryKey } from "../../data/queryKeys"
import { callRpc, callRpcValue, firstRow, rowsOf } from "../../data/rpc"
import type { ChatRecord } from "./pageRules"

/** A message elsewhere that refers to the item. */
export interface MentionRow {
  message_id: string
  anchor_id: string
  anchor_title: string | null
  anchor_type: string
  author_name: string | null
  body: string | null
  created_at: string
}

export async function readMentions(id: string): Promise<MentionRow[]> {
  return rowsOf<MentionRow>(await callRpcValue("mentions_of", { p_item: id }))
}

export function mentionsQuery(id: string) {
  return queryOptions({ queryKey: queryKey("mentions", id), queryFn: () => readMentions(id) })
}

export async function readChat(id: string): Promise<ChatRecord | null> {
  return firstRow<ChatRecord>(await callRpcValue("get_chat", { p_id: id }))
}

export function chatQuery(id: string) {
  return queryOptions({ queryKey: queryKey("chat", id), queryFn: () => readChat(id) })
}

export function markItemSeen(id: string): Promise<void> {
  return callRpc("mark_item_seen", { p_item: id })
}

export function markChatRead(id: string): Promise<void> {
  return callRpc("mark_chat_read", { p_chat: id })
}

export function unhide(id: string): Promise<void> {
  return callRpc("unhide", { p_id: id })
}
