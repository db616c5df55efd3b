// The few reads that go straight to tables rather than through procedures.
import { backend } from "./backend"
import type { RelationRow } from "./relations"

/**
 * A value list for an "in" filter. Every value is quoted, with quotes and
 * backslashes escaped, so an id can never end the list or add a filter.
 */
export function pgList(values: readonly string[]): string {
  return `(${values.map((v) => `"${String(v).replace(/\\/g, "\\\\").replace(/"/g, '\\"')}"`).join(",")})`
}

interface Answer<T> {
  data: T | null
  error: unknown
}

function rows<T>({ data, error }: Answer<T[]>): T[] {
  if (error) throw error
  return data ?? []
}

function single<T>({ data, error }: Answer<T>): T | null {
  if (error) throw error
  return data ?? null
}

export interface ItemTypeRow {
  id: string
  type: string
}

export interface ItemTitleRow extends ItemTypeRow {
  title: string | null
}

export async function readItemTypes(ids: readonly string[]): Promise<ItemTypeRow[]> {
  if (ids.length === 0) return []
  return rows(await backend.from("items").select("id,type").filter("id", "in", pgList(ids)))
}

export async function readItemTitles(ids: readonly string[]): Promise<ItemTitleRow[]> {
  if (ids.length === 0) return []
  return rows(await backend.from("items").select("id,title,type").filter("id", "in", pgList(ids)))
}

/** Relations with either end among the ids, in one "or" read. */
export async function readRelationsTouching(ids: readonly string[]): Promise<Pick<RelationRow, "from_id" | "to_id">[]> {
  if (ids.length === 0) return []
  const list = pgList(ids)
  return rows(await backend.from("relations").select("from_id,to_id").or(`from_id.in.${list},to_id.in.${list}`))
}

export interface Neighbourhood {
  /** Relations from the item: the other end and the kind. */
  out: { to_id: string; kind: string }[]
  /** Relations to the item. */
  in: { from_id: string; kind: string }[]
}

export async function readNeighbourRelations(id: string): Promise<Neighbourhood> {
  const [outgoing, incoming] = await Promise.all([
    backend.from("relations").select("to_id,kind").eq("from_id", id),
    backend.from("relations").select("from_id,kind").eq("to_id", id),
  ])
  return { out: rows(outgoing), in: rows(incoming) }
}

/** Ids of the items that a note's text embeds. */
export async function readEmbeddedIn(noteId: string): Promise<string[]> {
  const found = rows<{ from_id: string }>(
    await backend.from("relations").select("from_id").eq("to_id", noteId).eq("kind", "embedded_in"),
  )
  return found.map((r) => r.from_id)
}

export interface ProjectDates {
  start_date: string | null
  end_date: string | null
}

export async function readProjectDatesMany(ids: readonly string[]): Promise<Record<string, ProjectDates>> {
  if (ids.length === 0) return {}
  const found = rows<ProjectDates & { item_id: string }>(
    await backend.from("project_details").select("item_id,start_date,end_date").filter("item_id", "in", pgList(ids)),
  )
  const out: Record<string, ProjectDates> = {}
  for (const r of found) out[r.item_id] = { start_date: r.start_date, end_date: r.end_date }
  return out
}

/** At most one row of a details table; more than one is an error. */
async function details<T>(table: string, columns: string, id: string): Promise<T | null> {
  return single<T>(await backend.from(table).select(columns).eq("item_id", id).maybeSingle())
}

export function readProjectDates(id: string) {
  return details<ProjectDates>("project_details", "start_date,end_date", id)
}

export interface TaskDetails {
  status: string | null
  priority: string | null
  start_at: string | null
  due_at: string | null
}

export function readTaskDetails(id: string) {
  return details<TaskDetails>("task_details", "status,priority,start_at,due_at", id)
}

export interface EventDetails {
  starts_at: string | null
  ends_at: string | null
  location_text: string | null
  is_all_day: boolean | null
  timezone: string | null
  rrule: string | null
}

export function readEventDetails(id: string) {
  return details<EventDetails>("event_details", "starts_at,ends_at,location_text,is_all_day,timezone,rrule", id)
}

export interface PlaceDetails {
  lat: number | null
  lng: number | null
  address: string | null
  country_code: string | null
  city: string | null
  region: string | null
  postal: string | null
  category: string | null
}

export function readPlaceDetails(id: string) {
  return details<PlaceDetails>("place_details", "lat,lng,address,country_code,city,region,postal,category", id)
}

export interface FileDetails {
  storage_path: string
  mime: string | null
  original_filename: string | null
  size_bytes: number | null
  variant_id: string | null
}

export function readFileDetails(id: string) {
  return details<FileDetails>("file_details", "storage_path,mime,original_filename,size_bytes,variant_id", id)
}

export interface FileDetailsRow {
  item_id: string
  storage_path: string
  mime: string | null
  original_filename: string | null
}

export async function readFileDetailsMany(ids: readonly string[]): Promise<FileDetailsRow[]> {
  if (ids.length === 0) return []
  return rows(
    await backend
      .from("file_details")
      .select("item_id,storage_path,mime,original_filename")
      .filter("item_id", "in", pgList(ids)),
  )
}

export interface ContactDetails {
  emails: unknown
  phones: unknown
  birthday: string | null
  company: string | null
  position: string | null
}

export function readContactDetails(id: string) {
  return details<ContactDetails>("contact_details", "emails,phones,birthday,company,position", id)
}

export interface MailDetails {
  from_addr: string | null
  from_name: string | null
  to_addrs: unknown
  cc_addrs: unknown
  sent_at: string | null
  direction: string | null
  message_id_header: string | null
}

export function readMailDetails(id: string) {
  return details<MailDetails>(
    "mail_details",
    "from_addr,from_name,to_addrs,cc_addrs,sent_at,direction,message_id_header",
    id,
  )
}

export interface PrefRow {
  key: string
  value: unknown
}

/** The signed-in user's preference rows (the backend returns only the user's own). */
export async function readUserPrefs(): Promise<PrefRow[]> {
  return rows(await backend.from("user_prefs").select("key,value"))
}

export interface InboundAddress {
  email: string
  verified_at: string | null
  created_at: string
}

export async function readInboundAddresses(): Promise<InboundAddress[]> {
  return rows(
    await backend
      .from("user_inbound_address")
      .select("email,verified_at,created_at")
      .order("created_at", { ascending: true }),
  )
}
