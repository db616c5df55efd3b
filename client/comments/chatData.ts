// Chats: their summaries, creating them and marking them read.
import { hashKey, queryOptions, type QueryClient } from "@tanstack/react-query"
import { keyPrefix, queryKey } from "../data/queryKeys"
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

/**
 * The chats' unread counts come with the list; the navigation badge polls
 * their total. When the polled total moves away from what the list shows, the
 * list is read again, so an open chats section follows the badge without a
 * poll of its own. Answers the function that stops following.
 */
export function followUnreadBadge(client: QueryClient): () => void {
  const badgeHash = hashKey(queryKey("navBadges"))
  const badge = () => client.getQueryData<Readonly<Record<string, number>>>(queryKey("navBadges"))?.chat_unread
  let last = badge()
  return client.getQueryCache().subscribe((event) => {
    if (event.type !== "updated" || event.query.queryHash !== badgeHash) return
    const now = badge()
    if (now === undefined || now === last) return
    last = now
    const chats = client.getQueryData<Map<string, ChatSummary>>(queryKey("chats"))
    if (!chats) return
    let shown = 0
    for (const c of chats.values()) shown += c.unread
    if (shown !== now) void client.invalidateQueries({ queryKey: keyPrefix("chats") }, { cancelRefetch: false })
  })
}
