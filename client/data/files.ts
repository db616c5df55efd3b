// Reads and writes of a file's contents: the current one, its signed link,
// and the list of variants with who keeps them.
import { backend } from "./backend"
import { callRpc, callRpcValue, rowsOf } from "./rpc"

/** Lifetime of the link a file's page shows, in seconds. */
export const FILE_LINK_SECONDS = 3600

export interface FileDetails {
  storage_path: string | null
  mime: string | null
  original_filename: string | null
  size_bytes: number | null
  variant_id: string | null
}

export interface FileVariant {
  variant_id: string
  ordinal: number
  is_head: boolean
  purged: boolean
  days_left: number | null
  holders_count: number
  i_hold: boolean
  disclaimed_by: string[]
  created_at: string
  created_by_name: string | null
  size_bytes: number
  storage_path: string | null
}

/** The file's current content, or null when it has none. */
export async function fetchFileDetails(id: string): Promise<FileDetails | null> {
  const answer: { data: FileDetails | null; error: unknown } = await backend
    .from("file_details")
    .select("storage_path,mime,original_filename,size_bytes,variant_id")
    .eq("item_id", id)
    .maybeSingle()
  if (answer.error) throw answer.error
  return answer.data
}

/** A link that reads the stored content without signing in, for that many seconds. */
export async function signedUrl(path: string, seconds = FILE_LINK_SECONDS): Promise<string> {
  const { data, error } = await backend.storage.from("files").createSignedUrl(path, seconds)
  if (error) throw error
  return data.signedUrl
}

export async function listFileVariants(file: string): Promise<FileVariant[]> {
  return rowsOf<FileVariant>(await callRpcValue("list_file_variants", { p_file: file }))
}

export type VariantAction = "set_head" | "claim_variant" | "disclaim_variant"

export async function changeVariant(action: VariantAction, file: string, variant: string): Promise<void> {
  await callRpc(action, { p_file: file, p_variant: variant })
}

/** Whether the platform's share sheet takes files here. */
export function canShareFiles(): boolean {
  try {
    const probe = new File(["x"], "probe.txt", { type: "text/plain" })
    return typeof navigator.share === "function" && navigator.canShare?.({ files: [probe] }) === true
  } catch {
    return false
  }
}

/** Fetches the content behind the link as a file of that name, for the share sheet. */
export async function fileFromUrl(url: string, name: string, mime: string | null): Promise<File> {
  const res = await fetch(url)
  if (!res.ok) throw new Error(`download failed (${res.status})`)
  const blob = await res.blob()
  return new File([blob], name, { type: mime || blob.type || "application/octet-stream" })
}
