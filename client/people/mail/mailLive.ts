// The live channel that tells an open mail section of newly captured mail.
// No React here: the panel uses it.
import { REALTIME_SUBSCRIBE_STATES } from "@supabase/supabase-js"
import { backend } from "../../data/backend"

// The client hands back an open channel of the same name instead of a new
// one, so each watcher gets a name of its own.
let watchers = 0

/**
 * Calls `onNew` when an envelope of a mail the user may read is written,
 * and once the channel is subscribed (closing the gap after the first read
 * and after a reconnect). The backend checks each reader's access, so no
 * filter is needed. Answers the function that leaves the channel.
 */
export function watchNewMail(onNew: () => void): () => void {
  const channel = backend
    .channel(`mail:new:${++watchers}`)
    .on("postgres_changes", { event: "INSERT", schema: "public", table: "mail_details" }, () => onNew())
    .subscribe((status) => {
      if (status === REALTIME_SUBSCRIBE_STATES.SUBSCRIBED) onNew()
    })
  return () => {
    void backend.removeChannel(channel)
  }
}
