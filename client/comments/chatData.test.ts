import { QueryClient, QueryObserver } from "@tanstack/react-query"
import { describe, expect, it, vi } from "vitest"
import { queryKey } from "../data/queryKeys"

vi.mock("../data/backend", async () => ({ backend: (await import("../testing/fakeBackend")).fake.backend }))

import { followUnreadBadge, type ChatSummary } from "./chatData"

const chat = (id: string, unread: number): ChatSummary => ({
  id,
  kind: "group",
  title: id,
  other_name: null,
  other_accepted: null,
  unread,
})
const settle = () => new Promise((done) => setTimeout(done, 20))

describe("followUnreadBadge", () => {
  it("reads the chats again only when the polled total moves away from what they show", async () => {
    const client = new QueryClient()
    const chats = vi.fn(async () => new Map([["c1", chat("c1", 2)]]))
    // the chats section reading them
    const shown = new QueryObserver(client, { queryKey: queryKey("chats"), queryFn: chats })
    const unsubscribe = shown.subscribe(() => {})
    await vi.waitFor(() => expect(shown.getCurrentResult().isSuccess).toBe(true))
    client.setQueryData(queryKey("navBadges"), { chat_unread: 2, note: 4 })
    const unfollow = followUnreadBadge(client)

    const cases: [string, Record<string, number>, number][] = [
      ["another section's count moved", { chat_unread: 2, note: 5 }, 1],
      ["a message arrived", { chat_unread: 3, note: 5 }, 2],
      ["back to the total the list already shows", { chat_unread: 2, note: 5 }, 2],
    ]
    for (const [what, badges, reads] of cases) {
      client.setQueryData(queryKey("navBadges"), badges)
      await settle()
      expect(chats, what).toHaveBeenCalledTimes(reads)
    }
    unfollow()
    client.setQueryData(queryKey("navBadges"), { chat_unread: 9 })
    await settle()
    expect(chats, "no longer followed").toHaveBeenCalledTimes(2)
    unsubscribe()
  })
})
