// Loaded into the bench's browser page by the dev server: the client's own
// upload and PDF viewer, driven from bench/files.bench.ts.
import { createElement } from "react"
import { createRoot } from "react-dom/client"
import { backend } from "../client/data/backend"
import { uploadContent } from "../client/data/fileUpload"
import { sha256OfBlob } from "../client/data/sha256"
import { PdfViewer } from "../client/content/pdf/PdfViewer"

export async function signIn(email: string, password: string): Promise<string> {
  const r = await backend.auth.signInWithPassword({ email, password })
  if (r.error) throw r.error
  return r.data.user.id
}

/** Hashing and storing the chosen file the way the client does; answers ms and the digest. */
export async function upload(file: File, path: string): Promise<{ ms: number; digest: string }> {
  const t0 = performance.now()
  const digest = await uploadContent(path, file)
  return { ms: performance.now() - t0, digest }
}

export async function hashOnly(file: File): Promise<{ ms: number; digest: string }> {
  const t0 = performance.now()
  const digest = await sha256OfBlob(file)
  return { ms: performance.now() - t0, digest }
}

/** The platform's own digest of the first `bytes` of the file (all in memory at once). */
export async function nativeHash(file: File, bytes: number): Promise<number> {
  const buf = await file.slice(0, bytes).arrayBuffer()
  const t0 = performance.now()
  await crypto.subtle.digest("SHA-256", buf)
  return performance.now() - t0
}

/** Mounts the inline viewer 800 px wide; answers ms until the first page is drawn. */
export async function firstPage(pdf: Uint8Array): Promise<number> {
  const url = URL.createObjectURL(new Blob([pdf as BlobPart], { type: "application/pdf" }))
  const host = document.createElement("div")
  host.style.width = "800px"
  document.body.appendChild(host)
  const root = createRoot(host)
  const t0 = performance.now()
  root.render(createElement(PdfViewer, { url }))
  await new Promise<void>((resolve) => {
    const check = () => {
      if (host.querySelector('[data-page="1"] canvas[data-drawn="true"]')) resolve()
      else requestAnimationFrame(check)
    }
    check()
  })
  const ms = performance.now() - t0
  root.unmount()
  host.remove()
  URL.revokeObjectURL(url)
  return ms
}
