import { isNativeHost } from "./platform"

const REVOKE_AFTER_MS = 1000

/**
 * Saves what the address holds as a file of that name: a browser download,
 * or in the mobile app a file in the device's Documents folder. Rejects when
 * the content cannot be fetched or stored.
 */
export async function downloadUrl(url: string, name: string): Promise<void> {
  const res = await fetch(url)
  if (!res.ok) throw new Error(`download failed (${res.status})`)
  const blob = await res.blob()
  if (isNativeHost()) {
    const { saveToDocuments } = await import("./mobileFiles")
    await saveToDocuments(name, blob)
    return
  }
  const href = URL.createObjectURL(blob)
  const a = document.createElement("a")
  a.href = href
  a.download = name
  a.rel = "noopener"
  a.style.display = "none"
  document.body.appendChild(a)
  a.click()
  a.remove()
  window.setTimeout(() => URL.revokeObjectURL(href), REVOKE_AFTER_MS)
}
