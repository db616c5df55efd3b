// What a note's text embeds: the ids it refers to, keeping its `embedded_in`
// links in step, and the batched lookups of titles and pictures that every
// note on screen shares.
import { backend } from "./backend"
import { callRpc, callRpcValue, rowsOf } from "./rpc"
import { readEmbeddedIn } from "./tables"

/** Largest note body, in UTF-8 bytes of its HTML. */
export const NOTE_BODY_MAX_BYTES = 512 * 1024

export function utf8Length(text: string): number {
  // Counting without encoding: the body is measured on every keystroke.
  let n = 0
  for (let i = 0; i < text.length; i++) {
    const c = text.charCodeAt(i)
    if (c < 0x80) n += 1
    else if (c < 0x800) n += 2
    else if (c >= 0xd800 && c <= 0xdbff && i + 1 < text.length) {
      const d = text.charCodeAt(i + 1)
      if (d >= 0xdc00 && d <= 0xdfff) {
        n += 4
        i++
      } else n += 3
    } else n += 3
  }
  return n
}

export function bodyTooLarge(html: string): boolean {
  // Cheap bound first: a string of n code units never exceeds 3n bytes.
  return html.length * 3 > NOTE_BODY_MAX_BYTES && utf8Length(html) > NOTE_BODY_MAX_BYTES
}

const ID_ATTR = (name: string) => new RegExp(`${name}="([0-9a-fA-F-]{36})"`, "g")
const FILE_ATTR = ID_ATTR("data-file")
const ITEM_ATTR = ID_ATTR("data-item")

/** Ids a body refers to: files of its pictures first, then referenced items; no duplicates. */
export function referencedIds(html: string): string[] {
  const seen = new Set<string>()
  for (const re of [FILE_ATTR, ITEM_ATTR]) {
    for (const m of html.matchAll(re)) seen.add(m[1])
  }
  return [...seen]
}

/**
 * Brings the note's `embedded_in` links in line with the ids: adds the new
 * ones and removes those no longer referred to, all calls at once.
 */
export async function syncEmbeds(noteId: string, ids: readonly string[]): Promise<void> {
  const current = new Set(await readEmbeddedIn(noteId))
  const wanted = new Set(ids.filter((id) => id !== noteId))
  const calls: Promise<void>[] = []
  for (const id of wanted) if (!current.has(id)) calls.push(callRpc("embed_item", { p_item: id, p_host: noteId }))
  for (const id of current) if (!wanted.has(id)) calls.push(callRpc("unembed_item", { p_item: id, p_host: noteId }))
  await Promise.all(calls)
}

export interface EmbeddedItem {
  type: string
  title: string | null
}

export interface VariantAnswer {
  url: string | null
  purged: boolean
  name: string | null
}

/**
 * Gathers the lookups asked for during one task into one call. Answers are
 * kept for `ttl` ms from the request; a failed call answers every waiting
 * request with `empty`.
 */
export function batchedResolver<T>(
  fetchMany: (ids: string[]) => Promise<Map<string, T>>,
  empty: T,
  ttl: number,
  now: () => number = Date.now,
) {
  const cache = new Map<string, { at: number; answer: Promise<T> }>()
  let queue: { id: string; settle: (v: T) => void }[] = []

  const flush = async () => {
    const batch = queue
    queue = []
    const ids = [...new Set(batch.map((q) => q.id))]
    let found: Map<string, T>
    try {
      found = await fetchMany(ids)
    } catch {
      found = new Map()
    }
    for (const q of batch) q.settle(found.get(q.id) ?? empty)
  }

  const resolve = (id: string): Promise<T> => {
    const hit = cache.get(id)
    if (hit && now() - hit.at < ttl) return hit.answer
    const answer = new Promise<T>((settle) => {
      if (queue.length === 0) queueMicrotask(() => void flush())
      queue.push({ id, settle })
    })
    cache.set(id, { at: now(), answer })
    return answer
  }
  return { resolve, forget: () => cache.clear() }
}

export async function fetchEmbeddedItems(ids: string[]): Promise<Map<string, EmbeddedItem | null>> {
  const rows = rowsOf<{ item_id: string; item_type: string; title: string | null }>(
    await callRpcValue("resolve_embedded_items", { p_items: ids }),
  )
  return new Map(rows.map((r) => [r.item_id, { type: r.item_type, title: r.title }]))
}

/** Signed links of pictures last as long as the cache keeps them. */
export const NOTE_IMAGE_LINK_SECONDS = 3600

export async function fetchFileVariants(ids: string[]): Promise<Map<string, VariantAnswer>> {
  const rows = rowsOf<{
    variant_id: string
    storage_path: string | null
    purged: boolean
    original_filename: string | null
  }>(await callRpcValue("resolve_file_variants", { p_variants: ids }))
  const live = rows.filter((r) => r.storage_path && !r.purged)
  const urls = new Map<string, string>()
  if (live.length > 0) {
    const { data, error } = await backend.storage.from("files").createSignedUrls(
      live.map((r) => r.storage_path!),
      NOTE_IMAGE_LINK_SECONDS,
    )
    if (error) throw error
    ;(data ?? []).forEach((d, i) => {
      if (d.signedUrl) urls.set(live[i].storage_path!, d.signedUrl)
    })
  }
  const out = new Map<string, VariantAnswer>()
  for (const r of rows) {
    const dead = r.purged || !r.storage_path
    out.set(r.variant_id, {
      url: dead ? null : (urls.get(r.storage_path!) ?? null),
      purged: dead,
      name: r.original_filename,
    })
  }
  return out
}

const NO_VARIANT: VariantAnswer = { url: null, purged: false, name: null }

/** Shared by every note on screen, so one task's lookups make one call. */
export const embeddedItems = batchedResolver<EmbeddedItem | null>(fetchEmbeddedItems, null, 5 * 60_000)
export const fileVariants = batchedResolver<VariantAnswer>(fetchFileVariants, NO_VARIANT, 30 * 60_000)

export interface ItemPick {
  item_id: string
  title: string | null
  item_type: string
}

/** Items whose title holds the text, from what the user can see (used until full-text search exists). */
export async function searchItemTitles(text: string, limit: number, type?: string): Promise<ItemPick[]> {
  let q = backend.from("items").select("id,title,type")
  const needle = text.trim()
  if (needle) q = q.ilike("title", `%${needle.replace(/[\\%_]/g, (c) => `\\${c}`)}%`)
  if (type) q = q.eq("type", type)
  const { data, error } = await q.order("updated_at", { ascending: false }).limit(limit)
  if (error) throw error
  return ((data ?? []) as { id: string; title: string | null; type: string }[]).map((r) => ({
    item_id: r.id,
    title: r.title,
    item_type: r.type,
  }))
}

/** The full-text search, once the database has it. */
export async function searchText(query: string, limit: number): Promise<ItemPick[]> {
  return rowsOf<ItemPick>(await callRpcValue("search_text", { p_query: query, p_limit: limit }))
}
