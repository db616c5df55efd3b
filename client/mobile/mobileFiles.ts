// Writing downloads into the device's Documents folder through the wrapper.
import { plugins } from "./mobileBridge"

/**
 * The name as one file inside Documents: the name comes from whoever stored
 * the file, so separators and parent steps must not lead elsewhere.
 */
export function documentName(name: string): string {
  const flat = name
    .replace(/[\\/]+/g, "_")
    // eslint-disable-next-line no-control-regex
    .replace(/[\u0000-\u001f\u007f]/g, "")
    .replace(/^\.+/, "")
    .trim()
  return flat === "" ? "file" : flat
}

export async function blobBase64(blob: Blob): Promise<string> {
  const bytes = new Uint8Array(await blob.arrayBuffer())
  let bin = ""
  const CHUNK = 0x8000
  for (let i = 0; i < bytes.length; i += CHUNK) {
    bin += String.fromCharCode(...bytes.subarray(i, i + CHUNK))
  }
  return btoa(bin)
}

export async function saveToDocuments(name: string, blob: Blob): Promise<void> {
  await plugins.writeDocument(documentName(name), await blobBase64(blob))
}
