// Uploading a new file: the content goes to bucket "files" under the user's
// own folder, then the file item is made from it.
import { BACKEND_URL, PUBLISHABLE_KEY } from "../boot/settings"
import { backend } from "./backend"
import { callRpcValue } from "./rpc"

/** Files larger than this never leave the device. */
export const FILE_MAX_BYTES = 50 * 1024 * 1024

/** The file's name with every run of other characters than [A-Za-z0-9_.-] made one "_", at most 80 long. */
export function safeName(name: string): string {
  return name.replace(/[^A-Za-z0-9_.-]+/g, "_").slice(0, 80)
}

export function newStoragePath(userId: string, fileName: string): string {
  return `${userId}/${crypto.randomUUID()}-${safeName(fileName)}`
}

export async function sha256Hex(content: Blob): Promise<string> {
  const digest = await crypto.subtle.digest("SHA-256", await content.arrayBuffer())
  return [...new Uint8Array(digest)].map((b) => b.toString(16).padStart(2, "0")).join("")
}

export type Progress = (sent: number, total: number) => void

function encodePath(path: string): string {
  return path.split("/").map(encodeURIComponent).join("/")
}

/**
 * Stores the content at the path. The storage client reports no progress, so
 * the same request it would make is sent here with XMLHttpRequest.
 */
export async function uploadObject(path: string, file: Blob, token: string, onProgress?: Progress): Promise<void> {
  await new Promise<void>((resolve, reject) => {
    const xhr = new XMLHttpRequest()
    xhr.open("POST", `${BACKEND_URL}/storage/v1/object/files/${encodePath(path)}`)
    xhr.setRequestHeader("authorization", `Bearer ${token}`)
    if (PUBLISHABLE_KEY) xhr.setRequestHeader("apikey", PUBLISHABLE_KEY)
    xhr.setRequestHeader("content-type", file.type || "application/octet-stream")
    xhr.setRequestHeader("x-upsert", "false")
    xhr.setRequestHeader("cache-control", "max-age=3600")
    xhr.upload.onprogress = (e) => onProgress?.(e.loaded, e.lengthComputable ? e.total : file.size)
    xhr.onload = () => {
      if (xhr.status >= 200 && xhr.status < 300) {
        onProgress?.(file.size, file.size)
        resolve()
        return
      }
      let message = `upload failed (${xhr.status})`
      try {
        const body = JSON.parse(xhr.responseText) as { message?: string; error?: string }
        message = body.message ?? body.error ?? message
      } catch {
        // not JSON: keep the status
      }
      reject(new Error(message))
    }
    xhr.onerror = () => reject(new Error("upload failed: no connection"))
    xhr.send(file)
  })
}

/** Uploads the file and makes a file item of it; answers the new item's id and its current variant. */
export async function uploadFile(
  file: File,
  title: string | null,
  onProgress?: Progress,
): Promise<{ id: string; variantId: string | null; mime: string }> {
  if (file.size > FILE_MAX_BYTES) throw new Error("FILE_TOO_LARGE: at most 50 MB")
  const { data } = await backend.auth.getSession()
  const session = data.session
  if (!session) throw new Error("NOT_AUTHENTICATED: sign in first")
  const path = newStoragePath(session.user.id, file.name)
  const mime = file.type || "application/octet-stream"
  await uploadObject(path, file, session.access_token, onProgress)
  const sha = await sha256Hex(file)
  const id: string = await callRpcValue("create_file", {
    p_storage_path: path,
    p_mime: mime,
    p_size_bytes: file.size,
    p_original_filename: file.name,
    p_sha256: sha,
    p_title: title && title.trim() ? title.trim() : null,
  })
  const answer: { data: { variant_id: string | null } | null; error: unknown } = await backend
    .from("file_details")
    .select("variant_id")
    .eq("item_id", id)
    .maybeSingle()
  if (answer.error) throw answer.error
  return { id, variantId: answer.data?.variant_id ?? null, mime }
}
