// Procedures the client is written against that the database does not have
// yet. Each leaves this list when its migration lands; until then the UI offers
// nothing that would call it (see `isProcedureReady`). Parameters as in the
// catalogue: a trailing "?" marks one that some calls leave out.
export const PENDING_PROCEDURES = {
  // events
  create_event: ["p_title", "p_starts_at", "p_ends_at", "p_location_text", "p_is_all_day", "p_rrule", "p_timezone"],
  update_event: [
    "p_id",
    "p_expected_version",
    "p_title",
    "p_starts_at",
    "p_ends_at",
    "p_is_all_day",
    "p_timezone",
    "p_location_text",
    "p_rrule",
    "p_status",
    "p_clear",
  ],
  list_event_exceptions: ["p_items"],
  set_event_instance: [
    "p_item",
    "p_expected_version",
    "p_original_start",
    "p_starts_at",
    "p_ends_at",
    "p_title",
    "p_location_text",
    "p_clear",
  ],
  cancel_event_instance: ["p_item", "p_expected_version", "p_original_start"],
  restore_event_instance: ["p_item", "p_expected_version", "p_original_start"],
  split_event_series: [
    "p_item",
    "p_expected_version",
    "p_at",
    "p_old_rrule",
    "p_new_rrule",
    "p_starts_at",
    "p_ends_at",
    "p_title",
    "p_location_text",
  ],
  add_attendee: ["p_event", "p_contact"],
  remove_attendee: ["p_event", "p_contact"],
  attach_note: ["p_note", "p_item"],
} as const satisfies Record<string, readonly `p_${string}`[]>

export type PendingProcedure = keyof typeof PENDING_PROCEDURES

/** False while the database lacks the procedure: the UI must not offer what calls it. */
export function isProcedureReady(name: string): boolean {
  return !Object.prototype.hasOwnProperty.call(PENDING_PROCEDURES, name)
}
