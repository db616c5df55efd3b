// Procedures the client is written against that the database does not have
// yet. Each leaves this list when its migration lands; until then the UI offers
// nothing that would call it (see `isProcedureReady`). Parameters as in the
// catalogue: a trailing "?" marks one that some calls leave out.
export const PENDING_PROCEDURES = {
  // journal
  activity_feed: ["p_limit"],
  // hidden and trash
  list_trash: [],
  reactivate_owner: ["p_scope"],
  finalize_renounce: ["p_scope"],
  // search and tags
  search_text: ["p_query", "p_limit"],
  tag_type_counts: [],
  create_tag: ["p_name", "p_color"],
  rename_tag: ["p_old", "p_new"],
  delete_tag: ["p_name"],
  set_tag_color: ["p_tag", "p_color"],
  tag_item: ["p_item", "p_name", "p_color"],
  untag_item: ["p_item", "p_name"],
  item_tags_of: ["p_item"],
  // projects and spaces
  create_space: ["p_title", "p_kind"],
  set_project_dates: ["p_project", "p_start", "p_end"],
  // lists
  get_list: ["p_id"],
  set_list: ["p_id", "p_expected_version", "p_rows"],
  // sharing
  share_candidates: ["p_type"],
  share_preview: ["p_item"],
  share_existing_access: ["p_target", "p_items"],
  share_apply: ["p_target", "p_level", "p_items"],
  grantees_of: ["p_item"],
  revoke_access: ["p_target", "p_scope"],
  item_owners: ["p_ids"],
  my_pending_offers: [],
  my_hidden_offers: [],
  accept_offer: ["p_scope", "p_level"],
  decline_offer: ["p_scope"],
  accept_ownership: ["p_scope"],
  decline_ownership: ["p_scope"],
  hide_offer: ["p_owner", "p_scope", "p_hidden"],
  get_offer_preview: ["p_item"],
  // users and contacts
  search_users: ["p_query", "p_limit", "p_exclude_carded"],
  list_my_users: [],
  my_user_relation: ["p_user"],
  set_connection: ["p_other", "p_tier"],
  remove_connection: ["p_other"],
  set_intake_rule: ["p_match_kind", "p_disposition", "p_auto_cap?", "p_owner_disposition", "p_match_issuer"],
  remove_intake_rule: ["p_match_kind", "p_match_issuer"],
  reevaluate_offers_from: ["p_owner"],
  get_person: ["p_cd"],
  get_user_view: ["p_user"],
  ensure_contact_item: ["p_cd"],
  link_contact_account: ["p_contact", "p_user"],
  create_contact: ["p_title", "p_emails", "p_phones", "p_birthday", "p_company", "p_position"],
  update_contact: [
    "p_id", "p_expected_version", "p_title", "p_emails", "p_phones", "p_birthday", "p_company", "p_position", "p_clear",
  ],
  list_my_contacts: ["p_show_all"],
  items_shared_with: ["p_user"],
  user_footprint: ["p_user"],
  // chats and comments
  list_messages: ["p_anchor"],
  post_message: ["p_anchor", "p_body"],
  delete_message: ["p_id"],
  add_message_ref: ["p_message", "p_item"],
  mentions_of: ["p_item"],
  mark_chat_read: ["p_chat"],
  list_my_chats: ["p_host", "p_show_all"],
  create_chat: ["p_kind", "p_title?", "p_other?"],
  get_chat: ["p_id"],
  // tasks
  create_task: ["p_title", "p_start_at", "p_due_at", "p_status", "p_priority"],
  update_task_details: ["p_id", "p_expected_version", "p_status", "p_priority", "p_start_at", "p_due_at", "p_clear"],
  assignees_of_tasks: ["p_task_ids"],
  assign_user_to_task: ["p_task", "p_user"],
  unassign_task: ["p_task", "p_user"],
  my_task_assignment: ["p_task"],
  respond_assignment: ["p_task", "p_accept"],
  my_pending_task_ids: [],
  propose_task_anchor: ["p_task", "p_anchor"],
  request_task_detach: ["p_task", "p_anchor"],
  finalize_task_detach: ["p_task", "p_anchor"],
  // events
  create_event: ["p_title", "p_starts_at", "p_ends_at", "p_location_text", "p_is_all_day", "p_rrule", "p_timezone"],
  update_event: [
    "p_id", "p_expected_version", "p_title", "p_starts_at", "p_ends_at", "p_is_all_day", "p_timezone",
    "p_location_text", "p_rrule", "p_status", "p_clear",
  ],
  list_event_exceptions: ["p_items"],
  set_event_instance: [
    "p_item", "p_expected_version", "p_original_start", "p_starts_at", "p_ends_at", "p_title", "p_location_text", "p_clear",
  ],
  cancel_event_instance: ["p_item", "p_expected_version", "p_original_start"],
  restore_event_instance: ["p_item", "p_expected_version", "p_original_start"],
  split_event_series: [
    "p_item", "p_expected_version", "p_at", "p_old_rrule", "p_new_rrule", "p_starts_at", "p_ends_at", "p_title",
    "p_location_text",
  ],
  add_attendee: ["p_event", "p_contact"],
  remove_attendee: ["p_event", "p_contact"],
  attach_note: ["p_note", "p_item"],
  // files
  create_file: ["p_storage_path", "p_mime", "p_size_bytes", "p_original_filename", "p_sha256", "p_title"],
  replace_file: [
    "p_file", "p_expected_version", "p_storage_path", "p_mime", "p_size_bytes", "p_original_filename", "p_sha256",
  ],
  list_file_variants: ["p_file"],
  set_head: ["p_file", "p_variant"],
  claim_variant: ["p_file", "p_variant"],
  disclaim_variant: ["p_file", "p_variant"],
  attach_file: ["p_file", "p_item"],
  detach_file: ["p_file", "p_item"],
  // places
  create_place: ["p_title"],
  update_place: [
    "p_id", "p_expected_version", "p_title", "p_lat", "p_lng", "p_address", "p_country_code", "p_city", "p_region",
    "p_postal", "p_category",
  ],
  link_place: ["p_item", "p_place"],
  unlink_place: ["p_item", "p_place"],
  // note editor
  resolve_file_variants: ["p_variants"],
  resolve_embedded_items: ["p_items"],

} as const satisfies Record<string, readonly `p_${string}`[]>

export type PendingProcedure = keyof typeof PENDING_PROCEDURES

/** False while the database lacks the procedure: the UI must not offer what calls it. */
export function isProcedureReady(name: string): boolean {
  return !Object.prototype.hasOwnProperty.call(PENDING_PROCEDURES, name)
}
