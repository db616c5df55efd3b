// Reads and writes of events: the section rows with their details, the
// exceptions of series, and the event procedures. No React here.
import { callRpcValue, callRpc, rowsOf } from "../../data/rpc"
import { readEventDetails } from "../../data/tables"
import type { EventDetails, EventException, EventRow } from "./recurrence"

interface RawEventRow {
  id: string
  title: string | null
  created_at: string
  my_level: string | null
  is_orphan: boolean | null
  rel_kind: string | null
  rel_dir: string | null
  starts_at: string | null
  ends_at: string | null
  location_text: string | null
  is_all_day: boolean | null
  timezone: string | null
  rrule: string | null
}

export function toEventRow(r: RawEventRow): EventRow {
  return {
    id: r.id,
    title: r.title,
    created_at: r.created_at,
    my_level: r.my_level,
    is_orphan: !!r.is_orphan,
    rel_kind: r.rel_kind,
    rel_dir: r.rel_dir,
    event_details: r.starts_at
      ? {
          starts_at: r.starts_at,
          ends_at: r.ends_at,
          location_text: r.location_text,
          is_all_day: !!r.is_all_day,
          timezone: r.timezone,
          rrule: r.rrule,
        }
      : null,
  }
}

/** The caller's events, newest first, each with its details. */
export async function listEvents(showAll: boolean, host?: string): Promise<EventRow[]> {
  const data = await callRpcValue("list_my_events", { p_show_all: showAll, p_host: host ?? null })
  const rows = rowsOf<RawEventRow>(data).map(toEventRow)
  return rows.sort((a, b) => (a.created_at < b.created_at ? 1 : a.created_at > b.created_at ? -1 : 0))
}

interface RawException {
  item_id: string
  original_start: string
  cancelled: boolean
  starts_at: string | null
  ends_at: string | null
  title: string | null
  location_text: string | null
}

export async function listExceptions(ids: readonly string[]): Promise<EventException[]> {
  if (ids.length === 0) return []
  const data = await callRpcValue("list_event_exceptions", { p_items: [...ids] })
  return rowsOf<RawException>(data).map((x) => ({
    itemId: x.item_id,
    originalStart: x.original_start,
    cancelled: x.cancelled,
    startsAt: x.starts_at,
    endsAt: x.ends_at,
    title: x.title,
    locationText: x.location_text,
  }))
}

/** The details of one event with the all-day flag as a boolean; null for an event without a row. */
export async function readDetails(id: string): Promise<EventDetails | null> {
  const d = await readEventDetails(id)
  return d ? { ...d, is_all_day: !!d.is_all_day } : null
}

export interface NewEvent {
  title: string
  starts_at: string
  ends_at: string | null
  location_text: string | null
  is_all_day: boolean
  rrule: string | null
  timezone: string | null
}

export function createEvent(e: NewEvent): Promise<string> {
  return callRpcValue<"create_event", string>("create_event", {
    p_title: e.title,
    p_starts_at: e.starts_at,
    p_ends_at: e.ends_at,
    p_location_text: e.location_text,
    p_is_all_day: e.is_all_day,
    p_rrule: e.rrule,
    p_timezone: e.timezone,
  })
}

export interface EventPatch {
  title?: string | null
  starts_at?: string | null
  ends_at?: string | null
  is_all_day?: boolean | null
  timezone?: string | null
  location_text?: string | null
  rrule?: string | null
}

/** A partial update: fields left out are sent as null; `clear` names those to empty. */
export function updateEvent(id: string, version: number | null, patch: EventPatch, clear: string[]): Promise<number> {
  return callRpcValue<"update_event", number>("update_event", {
    p_id: id,
    p_expected_version: version,
    p_title: patch.title ?? null,
    p_starts_at: patch.starts_at ?? null,
    p_ends_at: patch.ends_at ?? null,
    p_is_all_day: patch.is_all_day ?? null,
    p_timezone: patch.timezone ?? null,
    p_location_text: patch.location_text ?? null,
    p_rrule: patch.rrule ?? null,
    p_status: null,
    p_clear: clear,
  })
}

export interface InstanceValues {
  starts_at: string | null
  ends_at: string | null
  title: string | null
  location_text: string | null
}

export function setInstance(item: string, originalStart: string, v: InstanceValues, clear: string[]): Promise<void> {
  return callRpc("set_event_instance", {
    p_item: item,
    p_expected_version: null,
    p_original_start: originalStart,
    p_starts_at: v.starts_at,
    p_ends_at: v.ends_at,
    p_title: v.title,
    p_location_text: v.location_text,
    p_clear: clear,
  })
}

export function cancelInstance(item: string, originalStart: string): Promise<void> {
  return callRpc("cancel_event_instance", { p_item: item, p_expected_version: null, p_original_start: originalStart })
}

export function restoreInstance(item: string, originalStart: string): Promise<void> {
  return callRpc("restore_event_instance", { p_item: item, p_expected_version: null, p_original_start: originalStart })
}

export interface SplitValues {
  at: string
  oldRule: string
  newRule: string
  starts_at: string
  ends_at: string | null
  title: string | null
}

export function splitSeries(item: string, s: SplitValues): Promise<void> {
  return callRpc("split_event_series", {
    p_item: item,
    p_expected_version: null,
    p_at: s.at,
    p_old_rrule: s.oldRule,
    p_new_rrule: s.newRule,
    p_starts_at: s.starts_at,
    p_ends_at: s.ends_at,
    p_title: s.title,
    p_location_text: null,
  })
}
