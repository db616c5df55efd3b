// A message thread's reads and writes, and the live channel that tells an
// open thread to read again. No React here: the components use these.
import { queryOptions } from "@tanstack/react-query"
import { REALTIME_SUBSCRIBE_STATES, type RealtimeChannel } from "@supabase/supabase-js"
import { backend } from "../data/backend"
import { queryKey } from "../data/queryKeys"
import { callRpc, callRpcValue, rowsOf } from "../data/rpc"

/** An item a message refers to. */
export interface MessageRef {
  item_id: string
  title: string | null
  type: string
}

export interface Message {
  id: string
  author_id: string | null
  author_name: string | null
  body: string | null
  created_at: string
  edited_at: string | null
  deleted_at: string | null
  deleted_by_name: string | null
  attachments: MessageRef[] | null
}

export async function listMessages(anchor: string): Promise<Message[]> {
  return rowsOf<Message>(await callRpcValue("list_messages", { p_anchor: anchor }))
}

export function messagesQuery(anchor: string) {
  return queryOptions({ queryKey: queryKey("messages", anchor), queryFn: () => listMessages(anchor) })
}

export interface Outgoing {
  anchor: string
  /** Trimmed by the caller; may be empty when references go along. */
  body: string
  refs: readonly string[]
}

/**
 * Posts the text, then adds the references one after the other in the order
 * they were staged. A reference that fails leaves the message with those
 * added before it; the error reaches the caller.
 */
export async function sendMessage({ anchor, body, refs }: Outgoing): Promise<string> {
  const id: string = await callRpcValue("post_message", { p_anchor: anchor, p_body: body })
  for (const item of refs) await callRpc("add_message_ref", { p_message: id, p_item: item })
  return id
}

export function deleteMessage(id: string): Promise<void> {
  return callRpc("delete_message", { p_id: id })
}

/** One channel per anchor, shared by every thread of that anchor that is open. */
interface Watch {
  channel: RealtimeChannel
  listeners: Set<() => void>
}
const watches = new Map<string, Watch>()

/**
 * Listens for changes of the anchor's messages and calls `onChange` for each,
 * and once the channel is subscribed (closing the gap after the first read).
 * New messages, deletions and references added after posting all arrive as
 * changes of message rows. The backend client hands out one channel per
 * topic, so threads of the same anchor share it and it is left when the last
 * of them closes. Answers the function that stops listening.
 */
export function watchThread(anchor: string, onChange: () => void): () => void {
  const listener = () => onChange()
  let watch = watches.get(anchor)
  if (!watch) {
    const listeners = new Set<() => void>([listener])
    const tell = () => {
      for (const l of [...listeners]) l()
    }
    const channel = backend
      .channel(`messages:${anchor}`)
      .on(
        "postgres_changes",
        { event: "*", schema: "public", table: "messages", filter: `anchor_id=eq.${anchor}` },
        tell,
      )
      .subscribe((status) => {
        if (status === REALTIME_SUBSCRIBE_STATES.SUBSCRIBED) tell()
      })
    watch = { channel, listeners }
    watches.set(anchor, watch)
  } else {
    watch.listeners.add(listener)
  }
  const mine = watch
  return () => {
    if (!mine.listeners.delete(listener) || mine.listeners.size > 0) return
    if (watches.get(anchor) === mine) watches.delete(anchor)
    void backend.removeChannel(mine.channel)
  }
}
