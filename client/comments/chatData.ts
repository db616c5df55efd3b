// Chats: their summaries, creating them and marking them read.
import { queryOptions } from "@tanstack/react-query"
import { queryKey } from "../data/queryKeys"
import { callRpcValue, rowsOf } from "../data/rpc"

export interface ChatSummary {
  id: string
  kind: "direct" | "group"
  title: string | null
  other_name: string | null
  other_accepted: boolean | null
  unread: number
}

export async function listMyChats(): Promise<ChatSummary[]> {
  const rows = rowsOf<ChatSummary>(await callRpcValue("list_my_chats", { p_host: null, p_show_all: false }))
  return rows.map((r) => ({ ...r, unread: Number(r.unread) || 0 }))
}

/** All the user's chat summaries, by id. */
export function chatsQuery() {
  return queryOptions({
    queryKey: queryKey("chats"),
    queryFn: async () => new Map((await listMyChats()).map((c) => [c.id, c])),
  })
}

export function createGroupChat(title: string): Promise<string> {
  return callRpcValue("create_chat", { p_kind: "group", p_title: title })
}

export function createDirectChat(other: string): Promise<string> {
  return callRpcValue("create_chat", { p_kind: "direct", p_other: other })
}
