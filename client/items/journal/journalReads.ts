// The journal's read: the latest entries of what happened to the user's items.
import { queryOptions } from "@tanstack/react-query"
import { queryKey } from "../../data/queryKeys"
import { callRpcValue, rowsOf } from "../../data/rpc"

export interface ActivityEntry {
  id: number
  item_id: string | null
  item_type: string | null
  item_title: string | null
  opcode: string
  actor_email: string | null
  created_at: string
}

/** How many entries the journal asks for. */
export const JOURNAL_LIMIT = 100

export async function readActivityFeed(): Promise<ActivityEntry[]> {
  return rowsOf<ActivityEntry>(await callRpcValue("activity_feed", { p_limit: JOURNAL_LIMIT }))
}

export function activityFeedQuery() {
  // Read again each time the page is shown; writes elsewhere do not touch it.
  return queryOptions({ queryKey: queryKey("activityFeed"), queryFn: readActivityFeed })
}

// i18n-keys: pg.journal.action.*
const ACTION_KEYS: Readonly<Record<string, string>> = {
  "item.created": "pg.journal.action.itemCreated",
  "item.updated": "pg.journal.action.itemUpdated",
  "message.posted": "pg.journal.action.messagePosted",
  "message.edited": "pg.journal.action.messageEdited",
  "message.deleted": "pg.journal.action.messageDeleted",
  "message.unsent": "pg.journal.action.messageUnsent",
  "place.linked": "pg.journal.action.placeLinked",
  "place.unlinked": "pg.journal.action.placeUnlinked",
  "file.attached": "pg.journal.action.fileAttached",
  "file.detached": "pg.journal.action.fileDetached",
  "attendee.added": "pg.journal.action.attendeeAdded",
  "attendee.removed": "pg.journal.action.attendeeRemoved",
  "belongs_to.added": "pg.journal.action.belongsToAdded",
  "belongs_to.removed": "pg.journal.action.belongsToRemoved",
  "task_anchor.attached": "pg.journal.action.taskAnchorAttached",
  "task_anchor.detach_requested": "pg.journal.action.taskAnchorDetachRequested",
  "task.assigned": "pg.journal.action.taskAssigned",
  "tag.added": "pg.journal.action.tagAdded",
  "tag.removed": "pg.journal.action.tagRemoved",
}

/** The dictionary key of an opcode's text; null for one the client does not know (shown raw). */
export function actionKey(opcode: string): string | null {
  return Object.prototype.hasOwnProperty.call(ACTION_KEYS, opcode) ? ACTION_KEYS[opcode] : null
}
