// Uploading files: the content goes to bucket "files" under the user's own
// folder, read in slices that are hashed on the way, then the file item (or
// the file's new variant) is recorded. Whatever goes wrong after the content
// is stored removes it again, so a failed or cancelled upload leaves neither
// an item nor an object behind.
import { BACKEND_URL, PUBLISHABLE_KEY } from "../boot/settings"
import { backend } from "./backend"
import { callRpc, callRpcValue, firstRow } from "./rpc"
import { sha256, sha256OfBlob } from "./sha256"

/** Files larger than this never leave the device. */
export const FILE_MAX_BYTES = 50 * 1024 * 1024

/** Contents up to this size go in one request; larger ones in resumable pieces of this size. */
export const PIECE_BYTES = 6 * 1024 * 1024

/** Attempts per piece when the connection drops. */
const PIECE_TRIES = 4

/** The file's name with every run of other characters than [A-Za-z0-9_.-] made one "_", at most 80 long. */
export function safeName(name: string): string {
  return name.replace(/[^A-Za-z0-9_.-]+/g, "_").slice(0, 80)
}

export function newStoragePath(userId: string, fileName: string): string {
  return `${userId}/${crypto.randomUUID()}-${safeName(fileName)}`
}

/** The backend keeps at most 255 characters of a file's own name. */
export function recordedName(name: string): string {
  return [...name].slice(0, 255).join("")
}

export function mimeOf(file: Blob): string {
  return file.type || "application/octet-stream"
}

export type Progress = (sent: number, total: number) => void

export interface UploadOptions {
  onProgress?: Progress
  /** Aborting stops the upload and removes whatever was stored. */
  signal?: AbortSignal
}

/** Whether the error is the one a cancelled upload ends with. */
export function isCancelled(e: unknown): boolean {
  return e instanceof DOMException && e.name === "AbortError"
}

function cancelled(): DOMException {
  return new DOMException("upload cancelled", "AbortError")
}

function encodePath(path: string): string {
  return path.split("/").map(encodeURIComponent).join("/")
}

async function accessToken(): Promise<{ token: string; userId: string }> {
  const { data } = await backend.auth.getSession()
  const session = data.session
  if (!session) throw new Error("NOT_AUTHENTICATED: sign in first")
  return { token: session.access_token, userId: session.user.id }
}

function baseHeaders(token: string): Record<string, string> {
  const h: Record<string, string> = { authorization: `Bearer ${token}` }
  if (PUBLISHABLE_KEY) h.apikey = PUBLISHABLE_KEY
  return h
}

interface Sent {
  status: number
  text: string
  header: (name: string) => string | null
}

class Dropped extends Error {}

/**
 * One request by XMLHttpRequest, the only browser request that reports upload
 * progress. Answers whatever status came back; a dropped connection is
 * `Dropped`, an abort the cancellation error.
 */
function send(
  method: string,
  url: string,
  headers: Record<string, string>,
  body: XMLHttpRequestBodyInit | null,
  signal: AbortSignal | undefined,
  onSent?: (loaded: number) => void,
): Promise<Sent> {
  return new Promise((resolve, reject) => {
    if (signal?.aborted) {
      reject(cancelled())
      return
    }
    const xhr = new XMLHttpRequest()
    xhr.open(method, url)
    for (const [k, v] of Object.entries(headers)) xhr.setRequestHeader(k, v)
    if (onSent) xhr.upload.onprogress = (e) => onSent(e.loaded)
    const stop = () => xhr.abort()
    signal?.addEventListener("abort", stop)
    const done = () => signal?.removeEventListener("abort", stop)
    xhr.onload = () => {
      done()
      resolve({ status: xhr.status, text: xhr.responseText, header: (n) => xhr.getResponseHeader(n) })
    }
    xhr.onerror = () => {
      done()
      reject(new Dropped("upload failed: no connection"))
    }
    xhr.onabort = () => {
      done()
      reject(cancelled())
    }
    xhr.send(body)
  })
}

function failure(r: Sent): Error {
  let message = `upload failed (${r.status})`
  try {
    const body = JSON.parse(r.text) as { message?: string; error?: string }
    message = body.message ?? body.error ?? message
  } catch {
    // not JSON: keep the status
  }
  return new Error(message)
}

const ok = (r: Sent) => r.status >= 200 && r.status < 300

async function uploadWhole(path: string, file: Blob, token: string, o: UploadOptions): Promise<string> {
  const digest = await sha256OfBlob(file, o.signal)
  const r = await send(
    "POST",
    `${BACKEND_URL}/storage/v1/object/files/${encodePath(path)}`,
    {
      ...baseHeaders(token),
      "content-type": mimeOf(file),
      "x-upsert": "false",
      "cache-control": "max-age=3600",
    },
    file,
    o.signal,
    (loaded) => o.onProgress?.(loaded, file.size),
  )
  if (!ok(r)) throw failure(r)
  return digest
}

const b64 = (s: string) => btoa(String.fromCharCode(...new TextEncoder().encode(s)))

/**
 * The resumable protocol: a session for the whole length, then pieces at the
 * offset the server holds. Each piece is read once, hashed once and sent; a
 * dropped piece is sent again from the offset the server reports.
 */
async function uploadInPieces(path: string, file: Blob, o: UploadOptions): Promise<string> {
  const tus = { "tus-resumable": "1.0.0" }
  const { token } = await accessToken()
  const start = await send(
    "POST",
    `${BACKEND_URL}/storage/v1/upload/resumable`,
    {
      ...baseHeaders(token),
      ...tus,
      "upload-length": String(file.size),
      "upload-metadata": [
        `bucketName ${b64("files")}`,
        `objectName ${b64(path)}`,
        `contentType ${b64(mimeOf(file))}`,
        `cacheControl ${b64("3600")}`,
      ].join(","),
    },
    null,
    o.signal,
  )
  if (start.status !== 201) throw failure(start)
  const session = start.header("location")
  if (!session) throw new Error("upload failed: no session address")

  const hasher = sha256()
  let offset = 0
  let hashed = 0
  try {
    while (offset < file.size) {
      const piece = new Uint8Array(await file.slice(offset, offset + PIECE_BYTES).arrayBuffer())
      if (offset === hashed) {
        hasher.update(piece)
        hashed += piece.length
      }
      let tries = 0
      for (;;) {
        const at = offset
        try {
          const r = await send(
            "PATCH",
            session,
            {
              ...baseHeaders((await accessToken()).token),
              ...tus,
              "upload-offset": String(at),
              "content-type": "application/offset+octet-stream",
            },
            // The file's own slice, not the bytes read for hashing: the browser
            // streams a blob but copies an array through slowly.
            file.slice(at, at + piece.length),
            o.signal,
            (loaded) => o.onProgress?.(at + loaded, file.size),
          )
          if (r.status === 204) {
            offset = Number(r.header("upload-offset") ?? at + piece.length)
            break
          }
          if (r.status !== 409 && r.status !== 423) throw failure(r)
        } catch (e) {
          if (!(e instanceof Dropped) || ++tries >= PIECE_TRIES) throw e
        }
        // Where the server stands now decides what goes next.
        const head = await send("HEAD", session, { ...baseHeaders(token), ...tus }, null, o.signal)
        if (!ok(head)) throw failure(head)
        offset = Number(head.header("upload-offset") ?? 0)
        if (offset !== at) break
      }
      o.onProgress?.(offset, file.size)
    }
  } catch (e) {
    void send("DELETE", session, { ...baseHeaders(token), ...tus }, null, undefined).catch(() => undefined)
    throw e
  }
  // Bytes the server already held from an earlier attempt were not read here.
  if (hashed !== file.size) return sha256OfBlob(file, o.signal)
  return hasher.hex()
}

/** Stores the content at the path; answers its SHA-256 digest. */
export async function uploadContent(path: string, file: Blob, o: UploadOptions = {}): Promise<string> {
  const { token } = await accessToken()
  if (file.size <= PIECE_BYTES) return uploadWhole(path, file, token, o)
  return uploadInPieces(path, file, o)
}

/** Removes stored contents; a failure is left to the backend's sweep of unnamed contents. */
export async function removeStored(paths: string[]): Promise<void> {
  if (paths.length === 0) return
  try {
    await backend.storage.from("files").remove(paths)
  } catch {
    // the sweep removes it later
  }
}

/** Stores the content, then runs the recording step; the stored content goes again if anything fails. */
async function storeThen<T>(
  file: File,
  o: UploadOptions,
  record: (path: string, digest: string) => Promise<T>,
): Promise<T> {
  if (file.size > FILE_MAX_BYTES) throw new Error("FILE_TOO_LARGE: at most 50 MB")
  const { userId } = await accessToken()
  const path = newStoragePath(userId, file.name)
  let stored = false
  try {
    const digest = await uploadContent(path, file, o)
    stored = true
    if (o.signal?.aborted) throw cancelled()
    return await record(path, digest)
  } catch (e) {
    // A cancel can land just as the last byte went in; remove in every case.
    if (stored || isCancelled(e)) await removeStored([path])
    throw e
  }
}

export interface UploadedFile {
  id: string
  variantId: string | null
  mime: string
}

/**
 * Uploads the file and makes a file item of it, put into the container when
 * one is given; answers the new item's id and its current variant.
 */
export async function uploadFile(
  file: File,
  title: string | null,
  onProgress?: Progress,
  options: { signal?: AbortSignal; container?: string | null } = {},
): Promise<UploadedFile> {
  const mime = mimeOf(file)
  const id = await storeThen(file, { onProgress, signal: options.signal }, (path, digest) =>
    callRpcValue<"create_file", string>("create_file", {
      p_storage_path: path,
      p_mime: mime,
      p_size_bytes: file.size,
      p_original_filename: recordedName(file.name),
      p_sha256: digest,
      p_title: title && title.trim() ? title.trim() : null,
    }),
  )
  if (options.container) await callRpc("add_belongs_to", { p_item: id, p_container: options.container })
  const answer: { data: { variant_id: string | null } | null; error: unknown } = await backend
    .from("file_details")
    .select("variant_id")
    .eq("item_id", id)
    .maybeSingle()
  if (answer.error) throw answer.error
  return { id, variantId: answer.data?.variant_id ?? null, mime }
}

/**
 * New content for an existing file. Answers whether the backend already had
 * these bytes (then no new variant was made and the upload is removed).
 */
export async function replaceFileContent(fileId: string, file: File, o: UploadOptions = {}): Promise<boolean> {
  let uploaded = ""
  const reused = await storeThen(file, o, async (path, digest) => {
    uploaded = path
    const row = firstRow<{ reused: boolean }>(
      await callRpcValue("replace_file", {
        p_file: fileId,
        p_expected_version: null,
        p_storage_path: path,
        p_mime: mimeOf(file),
        p_size_bytes: file.size,
        p_original_filename: recordedName(file.name),
        p_sha256: digest,
      }),
    )
    return row?.reused === true
  })
  if (reused) await removeStored([uploaded])
  return reused
}
