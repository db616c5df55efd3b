// Files end to end: uploads from the new-file dialog (one cancelled midway),
// a PDF shown inline and full screen, replaced by a new version whose old one
// is declined, the download compared byte for byte, and who may read the
// stored content. The large file is 40 MB here; the bench takes 1 GB. Then the
// files panel of a project's page (what it starts with, attach from the
// picker, a new file made in the picker, unlink), and files sent by email.
import { createHash, randomBytes, randomUUID } from "node:crypto"
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs"
import { tmpdir } from "node:os"
import path from "node:path"
import type { Page } from "playwright-core"
import { afterAll, beforeAll, describe, expect, it, vi } from "vitest"
import { startWithUsers, type SignedInUsers } from "./signedInUsers"
import type { Account } from "../sections/stack"

const FAY: Account = { email: "fay.files@e2e.test", name: "Fay Files", password: "Fay-pass-1" }
const GUS: Account = { email: "gus.files@e2e.test", name: "Gus Guest", password: "Gus-pass-1" }

vi.setConfig({ testTimeout: 420_000 })
const poll = <T>(read: () => Promise<T> | T) => expect.poll(read, { timeout: 60_000, interval: 200 })
const sha = (b: Buffer) => createHash("sha256").update(b).digest("hex")

/** A PDF of coloured rectangles (no fonts), one per page; `mark` makes the bytes differ. */
function makePdf(pages: number, mark: string): Buffer {
  const objs = ["<< /Type /Catalog /Pages 2 0 R >>"]
  const kids = Array.from({ length: pages }, (_, i) => `${3 + i * 2} 0 R`).join(" ")
  objs.push(`<< /Type /Pages /Kids [${kids}] /Count ${pages} >>`)
  for (let i = 0; i < pages; i++) {
    const content = `${(i % 5) / 5} 0.4 0.8 rg 50 50 ${200 + (i % 100)} 300 re f % ${mark}`
    objs.push(`<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Contents ${4 + i * 2} 0 R >>`)
    objs.push(`<< /Length ${content.length} >>\nstream\n${content}\nendstream`)
  }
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

const PNG = Buffer.from(
  "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8BQDwAEhQGAhKmMIQAAAABJRU5ErkJggg==",
  "base64",
)

let users: SignedInUsers
let dir: string
const files: Record<string, { path: string; bytes: Buffer }> = {}

function fixture(name: string, bytes: Buffer) {
  const p = path.join(dir, name)
  writeFileSync(p, bytes)
  files[name] = { path: p, bytes }
}

beforeAll(async () => {
  dir = mkdtempSync(path.join(tmpdir(), "kelvoria-files-e2e-"))
  fixture("picture.png", PNG)
  fixture("report.pdf", makePdf(3, "first"))
  fixture("report-v2.pdf", makePdf(4, "second"))
  fixture("large.bin", randomBytes(40 * 1024 * 1024))
  fixture("empty.txt", Buffer.alloc(0))
  fixture("not-really.pdf", Buffer.from("plain text that claims to be a PDF"))
  users = await startWithUsers("e2e-files-dist", [FAY, GUS])
}, 600_000)

afterAll(async () => {
  await users?.close()
  if (dir) rmSync(dir, { recursive: true, force: true })
})

interface Stored {
  item_id: string
  storage_path: string
  original_filename: string
  size_bytes: number
}
async function storedFiles(): Promise<Stored[]> {
  const r = await users.clients[FAY.email]
    .from("file_details")
    .select("item_id,storage_path,original_filename,size_bytes")
  if (r.error) throw r.error
  return r.data
}
async function objectsOfFay(): Promise<string[]> {
  const r = await users.clients[FAY.email].storage.from("files").list(users.ids[FAY.email])
  if (r.error) throw r.error
  return (r.data ?? []).map((o) => o.name)
}

async function openNewFile(page: Page) {
  await page.getByRole("button", { name: "New file" }).first().click()
  const dialog = page.getByRole("dialog")
  await dialog.getByTestId("file-drop").waitFor()
  return dialog
}

describe("files", () => {
  it("uploads, cancels one midway, previews, versions, downloads and guards the stored content", async () => {
    const page = await users.openAs(FAY, "/files")

    // A large upload held back piece by piece, cancelled once it is under way.
    await page.route("**/storage/v1/upload/resumable/**", async (route) => {
      await new Promise((r) => setTimeout(r, 700))
      // A piece cancelled while held back is gone already.
      await route.continue().catch(() => undefined)
    })
    let dialog = await openNewFile(page)
    await dialog.getByTestId("file-input").setInputFiles(files["large.bin"].path)
    await dialog.getByRole("button", { name: "Add" }).click()
    const progress = dialog.getByTestId("upload-progress")
    await poll(async () => Number((await progress.getAttribute("aria-valuenow")) ?? 0)).toBeGreaterThan(0)
    await dialog.getByRole("button", { name: "Cancel" }).click()
    await dialog.waitFor({ state: "hidden" })
    await page.unroute("**/storage/v1/upload/resumable/**")
    await poll(storedFiles).toEqual([])
    await poll(objectsOfFay).toEqual([])

    // Everything else in one go, the large file included, its progress shown.
    dialog = await openNewFile(page)
    const names = ["picture.png", "report.pdf", "large.bin", "empty.txt", "not-really.pdf"]
    await dialog.getByTestId("file-input").setInputFiles(names.map((n) => files[n].path))
    await dialog.getByRole("heading", { name: "New files (5)" }).waitFor()
    await dialog.getByRole("button", { name: "Add" }).click()
    await dialog.getByTestId("upload-progress").waitFor()
    await dialog.waitFor({ state: "hidden", timeout: 240_000 })
    const stored = await storedFiles()
    const byName = Object.fromEntries(stored.map((s) => [s.original_filename, s]))
    expect(Object.keys(byName).sort()).toEqual([...names].sort())
    expect(byName["empty.txt"].size_bytes).toBe(0)
    expect(byName["large.bin"].size_bytes).toBe(files["large.bin"].bytes.length)
    // The path is the uploader's folder, a random id and the safe name.
    expect(byName["report.pdf"].storage_path).toMatch(
      new RegExp(`^${users.ids[FAY.email]}/[0-9a-f-]{36}-report\\.pdf$`),
    )
    expect((await objectsOfFay()).length).toBe(names.length)

    // A picture previews; bytes that are not what their name says show no preview.
    await page.goto(`${users.stack.web.url}/item/${byName["picture.png"].item_id}`)
    await poll(() =>
      page
        .getByTestId("file-block")
        .locator("img")
        .evaluate((i: HTMLImageElement) => i.naturalWidth),
    ).toBe(1)
    await page.goto(`${users.stack.web.url}/item/${byName["not-really.pdf"].item_id}`)
    await page.getByTestId("file-block").getByTestId("pdf-error").waitFor()
    await page.goto(`${users.stack.web.url}/item/${byName["empty.txt"].item_id}`)
    await page.getByText("Preview isn't available for this type — download the file.").waitFor()

    // The PDF inline, then full screen with zoom.
    const pdf = byName["report.pdf"].item_id
    await page.goto(`${users.stack.web.url}/item/${pdf}`)
    const inline = page.getByTestId("pdf-inline")
    await poll(() => inline.getAttribute("data-pages")).toBe("3")
    await inline.locator('canvas[data-drawn="true"]').first().waitFor()
    await inline.click()
    const full = page.getByTestId("pdf-full")
    const firstCanvas = full.locator('[data-page="1"] canvas[data-drawn="true"]')
    await firstCanvas.waitFor()
    const before = await firstCanvas.evaluate((c: HTMLCanvasElement) => c.getBoundingClientRect().width)
    await page.getByRole("button", { name: "Zoom in" }).click()
    await poll(() => full.getAttribute("data-zoom")).toBe("1.25")
    await poll(() => firstCanvas.evaluate((c: HTMLCanvasElement) => Math.round(c.getBoundingClientRect().width))).toBe(
      Math.round(before * 1.25),
    )
    await page.keyboard.press("Escape")
    await full.waitFor({ state: "hidden" })

    // A new version; the old one listed, then declined and counting down.
    const versions = page.getByTestId("file-versions")
    await versions.getByRole("button", { name: "Versions" }).click()
    await versions.getByText("No other versions. Replace the file and the old one will land here.").waitFor()
    await versions.getByTestId("replace-input").setInputFiles(files["report-v2.pdf"].path)
    await page.getByText("File replaced — the previous version moved to the archive").waitFor()
    const old = versions.getByTestId("file-version")
    await poll(() => old.count()).toBe(1)
    await old.getByText("Version 1").waitFor()
    await old.getByText("kept by 1").waitFor()
    await poll(() => inline.getAttribute("data-pages")).toBe("4")
    await old.getByRole("button", { name: "Not keeping" }).click()
    await old.getByText("gone in 30 d.").waitFor()
    expect(await old.getByRole("button", { name: "Make current" }).isDisabled()).toBe(true)

    // The same bytes again make no version.
    await versions.getByTestId("replace-input").setInputFiles(files["report-v2.pdf"].path)
    await page.getByText("The file already has these bytes — no new version created").waitFor()
    expect(await objectsOfFay()).toHaveLength(names.length + 1)

    // The download is the new content, byte for byte.
    const [download] = await Promise.all([
      page.waitForEvent("download"),
      page.getByTestId("file-block").getByRole("button", { name: "Download" }).click(),
    ])
    expect(sha(readFileSync(await download.path()))).toBe(sha(files["report-v2.pdf"].bytes))

    // Gus: neither by the stored path nor by a link that ran out; with access, yes.
    const current = (await storedFiles()).find((s) => s.item_id === pdf)!.storage_path
    const gus = users.clients[GUS.email].storage.from("files")
    expect((await gus.download(current)).error).not.toBeNull()
    const short = await users.clients[FAY.email].storage.from("files").createSignedUrl(current, 1)
    expect(short.error).toBeNull()
    await new Promise((r) => setTimeout(r, 2500))
    expect((await fetch(short.data!.signedUrl)).status).not.toBe(200)
    await users.call(FAY, "share_apply", { p_target: users.ids[GUS.email], p_level: "reader", p_items: [pdf] })
    await users.call(GUS, "accept_offer", { p_scope: pdf, p_level: "reader" })
    const got = await gus.download(current)
    expect(got.error).toBeNull()
    expect(sha(Buffer.from(await got.data!.arrayBuffer()))).toBe(sha(files["report-v2.pdf"].bytes))
  })

  it("the panel on a project's page: linked files first, attach, a file made in the picker, unlink; send by email", async () => {
    const fay = users.clients[FAY.email]
    const call = <T = string>(rpc: string, params: Record<string, unknown>) => users.call<T>(FAY, rpc, params)
    const store = async (name: string, text: string) => {
      const bytes = Buffer.from(text)
      const at = `${users.ids[FAY.email]}/${randomUUID()}-${name}`
      const up = await fay.storage.from("files").upload(at, bytes, { contentType: "text/plain" })
      expect(up.error).toBeNull()
      return call("create_file", {
        p_storage_path: at,
        p_mime: "text/plain",
        p_size_bytes: bytes.length,
        p_original_filename: name,
        p_sha256: sha(bytes),
        p_title: name,
      })
    }
    const project = await call("create_item", { p_type: "project", p_title: "Trip", p_body: null })
    const docs = await call("create_item", { p_type: "folder", p_title: "Docs" })
    const sub = await call("create_item", { p_type: "folder", p_title: "Old" })
    const a = await store("a.txt", "alpha")
    const b = await store("b.txt", "bravo")
    const deep = await store("deep.txt", "deep")
    const loose = await store("loose.txt", "loose")
    for (const [item, container] of [
      [a, docs],
      [b, docs],
      [sub, docs],
      [deep, sub],
      [docs, project],
    ]) {
      await call("add_belongs_to", { p_item: item, p_container: container })
    }
    await call("connect_items", { p_a: b, p_b: project })

    const page = await users.openAs(FAY, `/item/${project}`)
    const panel = page.locator('[data-section="file"][data-scope="host"]')
    const row = (id: string) => panel.locator(`[data-row="${id}"]`)
    // Descendants off away from a folder's page: the linked folder shows only what is linked here too.
    await row(b).waitFor()
    expect(await row(docs).count()).toBe(1)
    expect(await row(a).count()).toBe(0)
    await panel.getByRole("button", { name: "More" }).click()
    await page.getByRole("menuitemcheckbox", { name: "Descendants" }).click()
    await page.keyboard.press("Escape")
    await row(a).waitFor()
    await row(deep).waitFor()

    // Attach an existing file from the picker, where what is linked shows as already added.
    await panel.getByRole("button", { name: "Add file" }).click()
    const picker = page.getByTestId("add-to-dialog")
    await picker.locator(`[data-row="${docs}"][data-dim]`).waitFor()
    // Searching lists matches flat: what is linked already says so, the rest when it was made.
    await picker.getByRole("textbox", { name: "Search…" }).fill(".txt")
    await picker.locator(`[data-row="${b}"]`).getByText("already added").waitFor()
    expect(await picker.locator(`[data-row="${loose}"] [data-second-line]`).textContent()).toMatch(/\d/)
    await picker.locator(`[data-row="${loose}"]`).click()
    await picker.waitFor({ state: "hidden" })
    await row(loose).waitFor()

    // A file made in the picker is uploaded and attached at once.
    await panel.getByRole("button", { name: "Add file" }).click()
    await picker.getByRole("button", { name: "New file" }).click()
    const upload = page.getByRole("dialog").filter({ has: page.getByTestId("file-drop") })
    await upload.getByTestId("file-input").setInputFiles(files["picture.png"].path)
    await upload.getByRole("button", { name: "Add" }).click()
    await picker.waitFor({ state: "hidden" })
    const made = (await storedFiles()).filter((f) => f.original_filename === "picture.png")
    await poll(() => panel.locator(made.map((f) => `[data-row="${f.item_id}"]`).join(",")).count()).toBe(1)

    // Unlink takes the file off the project, not out of the files section.
    await row(loose).getByRole("button", { name: "Unlink" }).click()
    await page.getByRole("dialog").getByRole("button", { name: "Unlink" }).click()
    await row(loose).waitFor({ state: "detached" })
    expect((await storedFiles()).some((f) => f.item_id === loose)).toBe(true)

    // Send by email, where the platform shares files: a folder's button takes its direct files only.
    await page.addInitScript(() => {
      const w = window as unknown as { sent: unknown[] }
      w.sent = []
      Object.assign(navigator, {
        canShare: (d: { files?: File[] }) => Array.isArray(d.files),
        share: async (d: { title: string; files: File[] }) => {
          const got = await Promise.all(d.files.map(async (f) => [f.name, f.type, await f.text()]))
          w.sent.push({ title: d.title, files: got })
        },
      })
    })
    await page.goto(`${users.stack.web.url}/files`)
    const card = page.locator('[data-section="file"][data-scope="page"]')
    await card.getByRole("button", { name: "More" }).click()
    await page.getByRole("menuitem", { name: "Send by email" }).click()
    await card.getByText("select files; a folder has a “take files inside” button (1 level)").waitFor()
    const sendButton = card.getByRole("button", { name: "Send" })
    expect(await sendButton.isDisabled()).toBe(true)
    await card.locator(`[data-row="${docs}"]`).getByRole("button", { name: "Select files in folder (1 level)" }).click()
    await card.getByText("2 selected").waitFor()
    await sendButton.click()
    await poll(() => page.evaluate(() => (window as unknown as { sent: unknown[] }).sent)).toEqual([
      {
        title: "Files",
        files: [
          ["a.txt", "text/plain", "alpha"],
          ["b.txt", "text/plain", "bravo"],
        ],
      },
    ])
    await sendButton.waitFor({ state: "detached" })
  })
})
