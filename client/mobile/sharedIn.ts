// Turning what another app shared into files: only entries with a local file
// address count (a shared web link is not a file), and the same share is
// taken once per run, however often the app comes back to the foreground.
import type { ReceivedShare, SharedEntry } from "./mobileBridge"

export interface ShareSource {
  check: () => Promise<ReceivedShare | null | undefined>
  /** The file's content as Base64. */
  read: (path: string) => Promise<{ data?: unknown }>
}

export function base64Bytes(data: string): Uint8Array<ArrayBuffer> {
  const bin = atob(data.replace(/^data:[^,]*,/, ""))
  const out = new Uint8Array(bin.length)
  for (let i = 0; i < bin.length; i++) out[i] = bin.charCodeAt(i)
  return out
}

function decodedPath(url: string): string {
  try {
    return decodeURIComponent(url)
  } catch {
    return url
  }
}

async function entryFile(source: ShareSource, entry: SharedEntry & { url: string }): Promise<File | null> {
  try {
    const { data } = await source.read(decodedPath(entry.url))
    if (typeof data !== "string" || data === "") return null
    return new File([base64Bytes(data)], entry.title || "file", {
      type: entry.type || "application/octet-stream",
    })
  } catch {
    return null
  }
}

/**
 * Asks what was shared and reads it. Answers the files, or null when nothing
 * new arrived: no share, no file among it, the same files again, or none
 * readable. `taken` remembers the shares of this run.
 */
export async function receiveShare(source: ShareSource, taken: Set<string>): Promise<File[] | null> {
  let share: ReceivedShare | null | undefined
  try {
    share = await source.check()
  } catch {
    return null
  }
  if (!share?.url) return null
  const entries = [share, ...(share.additionalItems ?? [])].filter(
    (e): e is SharedEntry & { url: string } => typeof e?.url === "string" && e.url.startsWith("file"),
  )
  if (entries.length === 0) return null
  const id = entries.map((e) => e.url).join("|")
  if (taken.has(id)) return null
  taken.add(id)
  const files: File[] = []
  for (const e of entries) {
    const f = await entryFile(source, e)
    if (f) files.push(f)
  }
  return files.length > 0 ? files : null
}
