// What the thread decides without drawing anything: what Enter does, who may
// delete, where a day starts, whether a message can go.
import type { ChatEnter } from "../prefs/keys"
import type { Message } from "./threadData"

export interface EnterKey {
  key: string
  shiftKey: boolean
  ctrlKey: boolean
  metaKey: boolean
  /** An input method is composing: Enter belongs to it. */
  isComposing: boolean
}

/** "send": the key sends (its new line suppressed); "type": the field gets it as usual. */
export function enterAction(e: EnterKey, pref: ChatEnter): "send" | "type" {
  if (e.key !== "Enter" || e.isComposing) return "type"
  switch (pref) {
    case "ctrlEnter":
      return e.ctrlKey || e.metaKey ? "send" : "type"
    case "newline":
      return "type"
    default:
      return e.shiftKey ? "type" : "send"
  }
}

/** A message not deleted yet goes by its author's hand or an owner's of the anchor. */
export function canDelete(m: Message, me: string | null, ownerOfAnchor: boolean): boolean {
  if (m.deleted_at) return false
  return ownerOfAnchor || (me !== null && m.author_id === me)
}

/** The indices before which a day chip goes: the first, and each whose date (as written) differs from the one before. */
export function dayStarts(messages: readonly Pick<Message, "created_at">[]): Set<number> {
  const out = new Set<number>()
  let day: string | null = null
  messages.forEach((m, i) => {
    const d = m.created_at.slice(0, 10)
    if (d !== day) out.add(i)
    day = d
  })
  return out
}

export function canSend(text: string, staged: number, busy: boolean): boolean {
  return !busy && (text.trim() !== "" || staged > 0)
}
