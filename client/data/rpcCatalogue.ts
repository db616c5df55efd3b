import { PENDING_PROCEDURES } from "./pendingProcedures"

// Every remote procedure the client calls, with its parameters in the order
// they are sent. A trailing "?" marks a parameter that some calls leave out;
// every other parameter is always sent, as null when the caller has no value.
const READY_PROCEDURES = {
  // preferences and shell
  set_pref: ["p_key", "p_value"],
  nav_badges: [],
  // items
  get_item: ["p_id"],
  update_item: ["p_id", "p_expected_version", "p_title", "p_body"],
  create_item: ["p_type", "p_title", "p_body?"],
  my_levels: ["p_ids"],
  item_creators: ["p_ids"],
  list_my_updated_at: ["p_ids"],
  // section trees
  list_my_notes: ["p_host?", "p_show_all"],
  list_my_lists: ["p_host?", "p_show_all"],
  list_my_files: ["p_host?", "p_show_all"],
  list_my_mail_tree: ["p_host?", "p_show_all"],
  list_my_contacts_tree: ["p_host?", "p_show_all"],
  list_my_chats_tree: ["p_host?", "p_show_all"],
  list_my_places_tree: ["p_host?", "p_show_all"],
  // links
  add_belongs_to: ["p_item", "p_container"],
  remove_belongs_to: ["p_item", "p_container"],
  connect_items: ["p_a", "p_b"],
  disconnect_items: ["p_a", "p_b"],
  embed_item: ["p_item", "p_host"],
  unembed_item: ["p_item", "p_host"],
  list_my_relations: ["p_host", "p_ids"],
  section_counts_for_host: ["p_host"],
  // journal
  changed_items: [],
  important_items: [],
  commented_items: [],
  mark_item_seen: ["p_item"],
  // hidden and trash
  hide_preview: ["p_item"],
  hide_apply: ["p_ids"],
  unhide: ["p_id"],
  list_my_hidden: [],
  renounce_owner: ["p_scope"],
  // search and tags
  list_tags: [],
  // projects and spaces
  list_my_projects: ["p_show_all", "p_host?"],
  list_my_spaces: ["p_show_all", "p_host?"],
  // mail
  add_inbound_address: ["p_email"],
  remove_inbound_address: ["p_email"],
  // tasks
  list_my_tasks: ["p_show_all", "p_host?"],
  // profile and administration
  my_status: [],
  set_user_approved: ["p_user", "p_approved"],
  admin_usage_stats: [],
  my_usage_stats: [],
  set_display_name: ["p_name"],
  display_name_available: ["p_name"],
  // events
  list_my_events: ["p_show_all", "p_host?"],

} as const satisfies Record<string, readonly `p_${string}`[]>

/** What the database has, then what later migrations will add (kept apart in pendingProcedures.ts). */
export const RPC_CATALOGUE = { ...READY_PROCEDURES, ...PENDING_PROCEDURES }

type Catalogue = typeof RPC_CATALOGUE

/** Name of a remote procedure the client may call. */
export type RpcName = keyof Catalogue

type ParamSpec<N extends RpcName> = Catalogue[N][number]
type RequiredParam<S> = S extends `${string}?` ? never : S
type OptionalParam<S> = S extends `${infer P}?` ? P : never

/**
 * Parameters of one procedure: every always-sent parameter must be named
 * (null when there is no value), the "?" ones may be left out.
 */
export type RpcParams<N extends RpcName> = { [K in RequiredParam<ParamSpec<N>>]: unknown } & {
  [K in OptionalParam<ParamSpec<N>>]?: unknown
}

/** Argument list of a call: the parameter object may be omitted when nothing is required. */
export type RpcArgs<N extends RpcName> = [RequiredParam<ParamSpec<N>>] extends [never]
  ? [params?: RpcParams<N>]
  : [params: RpcParams<N>]

export const RPC_NAMES = Object.keys(RPC_CATALOGUE) as RpcName[]

export function isRpcName(name: string): name is RpcName {
  return Object.prototype.hasOwnProperty.call(RPC_CATALOGUE, name)
}
