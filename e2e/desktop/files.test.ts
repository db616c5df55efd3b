// A PDF shown in the real desktop window: the renderer's worker comes from the
// assets compiled into the program, on its own origin, and draws the pages.
import { createHash } from "node:crypto"
import { existsSync, readdirSync } from "node:fs"
import path from "node:path"
import { afterAll, beforeAll, describe, expect, test } from "vitest"
import { startGateway, type Gateway } from "../browser/sessionStack"
import { HOST_BINARY, ROOT, waitFor } from "./harness"
import { approvedUser, builtFor, openDesktopWindow, type DesktopWindow } from "./signedInWindow"

const QUY = { email: "quy.files@e2e.test", name: "Quy Desktop", password: "Quy-pass-1" }

/** A two-page PDF of coloured rectangles, no fonts. */
function twoPagePdf(): Buffer {
  const content = "0.2 0.4 0.8 rg 50 50 200 300 re f"
  const objs = [
    "<< /Type /Catalog /Pages 2 0 R >>",
    "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>",
    "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Contents 5 0 R >>",
    "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Contents 5 0 R >>",
    `<< /Length ${content.length} >>\nstream\n${content}\nendstream`,
  ]
  let out = "%PDF-1.4\n"
  const offsets: number[] = []
  objs.forEach((o, i) => {
    offsets.push(out.length)
    out += `${i + 1} 0 obj\n${o}\nendobj\n`
  })
  const xref = out.length
  out += `xref\n0 ${objs.length + 1}\n0000000000 65535 f \n`
  out += offsets.map((o) => `${String(o).padStart(10, "0")} 00000 n \n`).join("")
  out += `trailer\n<< /Size ${objs.length + 1} /Root 1 0 R >>\nstartxref\n${xref}\n%%EOF\n`
  return Buffer.from(out, "latin1")
}

/** The built dist/ must also carry the PDF worker, which the host serves from its own origin. */
function builtWithWorker(): { port: number; key: string } {
  const built = builtFor()
  if (!readdirSync(path.join(ROOT, "dist/assets")).some((f) => /^pdf\.worker.*\.mjs$/.test(f)))
    throw new Error("dist/ has no PDF worker: rebuild it")
  return built
}

describe("desktop files", () => {
  let gateway: Gateway | undefined
  let win: DesktopWindow | undefined
  let fileId = ""

  beforeAll(async () => {
    if (!existsSync(HOST_BINARY)) throw new Error(`${HOST_BINARY} is missing: run scripts/build.sh first`)
    const { port, key } = builtWithWorker()
    gateway = await startGateway({ port, key, origins: ["kelvoria://app"], siteUrl: "kelvoria://app" })
    const { client: quy, userId } = await approvedUser(gateway, QUY)
    const pdf = twoPagePdf()
    const storagePath = `${userId}/desk-report.pdf`
    const stored = await quy.storage.from("files").upload(storagePath, pdf, { contentType: "application/pdf" })
    if (stored.error) throw stored.error
    const made = await quy.rpc("create_file", {
      p_storage_path: storagePath,
      p_mime: "application/pdf",
      p_size_bytes: pdf.length,
      p_original_filename: "report.pdf",
      p_sha256: createHash("sha256").update(pdf).digest("hex"),
      p_title: "Desk report",
    })
    if (made.error) throw made.error
    fileId = made.data as string

    win = await openDesktopWindow("files")
  })

  afterAll(async () => {
    await win?.close()
    await gateway?.stop()
  })

  test("the file's page draws the PDF with the embedded worker", async () => {
    const { session, visible } = win!
    await win!.signIn(QUY)
    await win!.openItem(fileId)
    await waitFor("the first page drawn", visible('[data-testid=pdf-inline] canvas[data-drawn="true"]'), Boolean)
    expect(
      await session.execute<string | null>("return document.querySelector('[data-testid=pdf-inline]').dataset.pages"),
    ).toBe("2")
    // Nothing came from elsewhere than the program's own origin and the backend.
    const fetched = await session.execute<string[]>(
      "return performance.getEntriesByType('resource').map((e) => e.name)",
    )
    const backend = `http://127.0.0.1:${builtFor().port}/`
    expect(fetched.filter((u) => !u.startsWith("kelvoria://app/") && !u.startsWith(backend))).toEqual([])
  })
})
