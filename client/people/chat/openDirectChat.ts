// Opening the direct chat with a user: made on first use, the same one after.
import type { QueryClient } from "@tanstack/react-query"
import { errorMessage } from "../../components/errorText"
import { createDirectChat } from "../../comments/chatData"
import { invalidateKeys } from "../../data/queryKeys"

export async function openDirectChat(
  user: string,
  deps: { client: QueryClient; navigate: (to: string) => unknown; toast: (message: string) => void },
): Promise<void> {
  try {
    const id = await createDirectChat(user)
    await invalidateKeys(deps.client, "chats")
    await deps.navigate(`/item/${id}`)
  } catch (e) {
    deps.toast(errorMessage(e))
  }
}
