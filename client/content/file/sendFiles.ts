// Sending chosen files through the platform's share sheet: their current
// contents are fetched through short-lived links and handed over as files.
import { backend } from "../../data/backend"
import { fileFromUrl } from "../../data/files"
import { t } from "../../i18n"

/** How long the links used to fetch the contents for sharing live, in seconds. */
export const SEND_LINK_SECONDS = 600

interface Stored {
  item_id: string
  storage_path: string | null
  mime: string | null
  original_filename: string | null
}

export interface SendSource {
  details: (ids: readonly string[]) => Promise<Stored[]>
  /** Links in path order; null where the store gave none. */
  links: (paths: readonly string[]) => Promise<(string | null)[]>
  fetchFile: (url: string, name: string, mime: string | null) => Promise<File>
}

const stored: SendSource = {
  async details(ids) {
    const { data, error } = await backend
      .from("file_details")
      .select("item_id,storage_path,mime,original_filename")
      .in("item_id", [...ids])
    if (error) throw error
    return data ?? []
  },
  async links(paths) {
    if (paths.length === 0) return []
    const { data, error } = await backend.storage.from("files").createSignedUrls([...paths], SEND_LINK_SECONDS)
    if (error) throw error
    return paths.map((_, i) => data?.[i]?.signedUrl || null)
  },
  fetchFile: fileFromUrl,
}

/** The chosen files' current contents, in the order chosen; a file without a link fails the whole send. */
export async function filesToSend(ids: readonly string[], source: SendSource = stored): Promise<File[]> {
  const rows = await source.details(ids)
  const byId = new Map(rows.map((r) => [r.item_id, r]))
  const withPath = rows.filter((r) => r.storage_path)
  const urls = await source.links(withPath.map((r) => r.storage_path as string))
  const urlOf = new Map(withPath.map((r, i) => [r.item_id, urls[i] ?? null]))
  return Promise.all(
    ids.map((id) => {
      const r = byId.get(id)
      const url = urlOf.get(id)
      if (!url) throw new Error(t("misc.err.noDownloadLink", { name: r?.original_filename || id }))
      return source.fetchFile(url, r?.original_filename || "file", r?.mime ?? null)
    }),
  )
}

/** Dismissing the share sheet is the user's choice, not a failure. */
export function sheetDismissed(e: unknown): boolean {
  return e instanceof DOMException && e.name === "AbortError"
}

/**
 * Shares the chosen files under the given title. True when the sheet took
 * them, false when the user dismissed it; other failures are only written to
 * the console, as nothing on screen can mend them.
 */
export async function sendFiles(ids: readonly string[], title: string, source: SendSource = stored): Promise<boolean> {
  try {
    const files = await filesToSend(ids, source)
    await navigator.share({ files, title })
    return true
  } catch (e) {
    if (!sheetDismissed(e)) console.error(e)
    return false
  }
}
