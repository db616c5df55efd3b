// Notes end to end: a real local backend, the client built against it,
// Debian's Chromium. Nora writes a note with a heading, a list, a link, a
// reference and a picture; Ben has no access to any of it. The flows run in
// order on the same note.
import type { BrowserContext, Page } from "playwright-core"
import type { SupabaseClient } from "@supabase/supabase-js"
import { deflateSync } from "node:zlib"
import { afterAll, beforeAll, describe, expect, it, vi } from "vitest"
import type { SessionStack } from "./sessionStack"
import { startWithUsers, type SignedInUsers } from "./signedInUsers"
import { runSql, sqlText, type Account } from "../sections/stack"

const NORA: Account = { email: "nora.notes@e2e.test", name: "Nora Notes", password: "Nora-pass-1" }
const BEN: Account = { email: "ben.notes@e2e.test", name: "Ben Notes", password: "Ben-pass-1" }

vi.setConfig({ testTimeout: 240_000 })
const poll = <T>(read: () => Promise<T> | T) => expect.poll(read, { timeout: 30_000, interval: 200 })

let users: SignedInUsers
let stack: SessionStack
let clients: Record<string, SupabaseClient>
let ids: Record<string, string>

const call = <T = unknown>(who: Account, rpc: string, params: Record<string, unknown> = {}) =>
  users.call<T>(who, rpc, params)
const openAs = (who: Account, path: string, context?: BrowserContext) => users.openAs(who, path, context)

async function noteRow(who: Account): Promise<{ body: string; version: number } | undefined> {
  return (await call<{ body: string; version: number }[]>(who, "get_item", { p_id: ids.note }))[0]
}

async function embedded(): Promise<string[]> {
  const r = await clients[NORA.email]
    .from("relations")
    .select("from_id")
    .eq("to_id", ids.note)
    .eq("kind", "embedded_in")
  if (r.error) throw r.error
  return (r.data as { from_id: string }[]).map((x) => x.from_id).sort()
}

/** A small PNG of one colour, made here so the suite needs no picture file. */
function png(width: number, height: number): Buffer {
  const crcTable = Array.from({ length: 256 }, (_, n) => {
    let c = n
    for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1
    return c >>> 0
  })
  const crc = (buf: Buffer) => {
    let c = 0xffffffff
    for (const b of buf) c = crcTable[(c ^ b) & 0xff] ^ (c >>> 8)
    return (c ^ 0xffffffff) >>> 0
  }
  const chunk = (type: string, data: Buffer) => {
    const len = Buffer.alloc(4)
    len.writeUInt32BE(data.length)
    const td = Buffer.concat([Buffer.from(type), data])
    const sum = Buffer.alloc(4)
    sum.writeUInt32BE(crc(td))
    return Buffer.concat([len, td, sum])
  }
  const head = Buffer.alloc(13)
  head.writeUInt32BE(width, 0)
  head.writeUInt32BE(height, 4)
  head[8] = 8
  head[9] = 2
  const row = Buffer.concat([Buffer.from([0]), Buffer.alloc(width * 3, 0x7f)])
  const raw = Buffer.concat(Array.from({ length: height }, () => row))
  return Buffer.concat([
    Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]),
    chunk("IHDR", head),
    chunk("IDAT", deflateSync(raw)),
    chunk("IEND", Buffer.alloc(0)),
  ])
}

beforeAll(async () => {
  users = await startWithUsers("e2e-notes-dist", [NORA, BEN])
  ;({ stack, clients, ids } = users)
  ids.task = await call<string>(NORA, "create_item", { p_type: "task", p_title: "Groceries" })
}, 300_000)

afterAll(async () => {
  await users?.close()
})

const text = (page: Page) => page.getByTestId("note-body").locator(".ProseMirror")
const status = (page: Page) => page.getByTestId("note-status")

async function pastePicture(page: Page, bytes: Buffer) {
  await page.evaluate((b64) => {
    const bin = atob(b64)
    const data = new Uint8Array(bin.length)
    for (let i = 0; i < bin.length; i++) data[i] = bin.charCodeAt(i)
    const transfer = new DataTransfer()
    transfer.items.add(new File([data], "Beach photo.png", { type: "image/png" }))
    const seen = { upload: false }
    ;(window as unknown as { uploadSeen: typeof seen }).uploadSeen = seen
    new MutationObserver((_m, obs) => {
      if (document.querySelector('[data-testid="note-upload"]')) {
        seen.upload = true
        obs.disconnect()
      }
    }).observe(document.body, { subtree: true, childList: true })
    const target = document.querySelector('[data-testid="note-body"] .ProseMirror')!
    target.dispatchEvent(new ClipboardEvent("paste", { clipboardData: transfer, bubbles: true, cancelable: true }))
  }, bytes.toString("base64"))
}

async function pasteText(page: Page, plain: string) {
  await page.evaluate((t) => {
    const transfer = new DataTransfer()
    transfer.setData("text/plain", t)
    const target = document.querySelector('[data-testid="note-body"] .ProseMirror')!
    target.dispatchEvent(new ClipboardEvent("paste", { clipboardData: transfer, bubbles: true, cancelable: true }))
  }, plain)
}

describe("notes", () => {
  it("are created in the dialog with a heading, a list, a link and a reference to an item", async () => {
    const page = await openAs(NORA, "/notes")
    await page.getByRole("button", { name: "New note" }).first().click()
    await page.getByLabel("Note title").fill("Trip plan")
    const body = text(page)
    await body.click()
    // Each shortcut is seen to take before typing on, as a person typing would.
    await page.keyboard.type("## Packing")
    await body.locator("h2", { hasText: "Packing" }).waitFor()
    await page.keyboard.press("Enter")
    await page.keyboard.type("- socks")
    await body.locator("ul li", { hasText: "socks" }).waitFor()
    await page.keyboard.press("Enter")
    await page.keyboard.type("hat")
    await page.keyboard.press("Enter")
    await page.keyboard.press("Enter")
    await page.keyboard.type("Route on https://example.com/route and buy ")
    await page.getByRole("button", { name: "Insert into text" }).click()
    await page.getByRole("tab", { name: "Search" }).click()
    await page.getByPlaceholder("Search: note, contact, task…").fill("Groc")
    await page.getByTestId("insert-result").filter({ hasText: "Groceries" }).click()
    await body.locator(`a.note-ref[data-item="${ids.task}"]`).filter({ hasText: "Groceries" }).waitFor()
    // The same task once more, picked from the tasks' tree this time; undone, so the note reads as before.
    await page.getByRole("button", { name: "Insert into text" }).click()
    await page.getByRole("button", { name: "task", exact: true }).click()
    await page.getByTestId("insert-tree").getByText("Groceries").click()
    await poll(() => body.locator(`a.note-ref[data-item="${ids.task}"]`).count()).toBe(2)
    await page.keyboard.press("Control+z")
    await poll(() => body.locator(`a.note-ref[data-item="${ids.task}"]`).count()).toBe(1)
    await page.getByRole("button", { name: "Create" }).click()
    await page.getByLabel("Note title").waitFor({ state: "detached" })

    const notes = await call<{ id: string; title: string }[]>(NORA, "list_my_notes", { p_show_all: true })
    ids.note = notes.find((n) => n.title === "Trip plan")!.id
    const row = (await noteRow(NORA))!
    expect(row.body).toContain("<h2>Packing</h2>")
    expect(row.body).toContain("<ul><li><p>socks</p></li><li><p>hat</p></li></ul>")
    expect(row.body).toContain('href="https://example.com/route"')
    expect(row.body).toContain(`data-item="${ids.task}"`)
    expect(await embedded()).toEqual([ids.task])
  })

  it("is edited on its page: a pasted picture uploads with progress, shows, and is embedded on Done", async () => {
    const page = await openAs(NORA, `/item/${ids.note}`)
    await text(page).locator("h2", { hasText: "Packing" }).waitFor()
    // Read-only until Edit.
    expect(await text(page).getAttribute("contenteditable")).toBe("false")
    await page.getByRole("button", { name: "Edit" }).click()
    await poll(() => text(page).getAttribute("contenteditable")).toBe("true")
    await text(page).locator("h2").click()
    await page.keyboard.press("End")
    await page.keyboard.type(" list")
    await pastePicture(page, png(640, 480))
    const picture = text(page).locator(".note-image[data-ready=true]")
    await picture.waitFor()
    expect(
      await page.evaluate(() => (window as unknown as { uploadSeen: { upload: boolean } }).uploadSeen.upload),
    ).toBe(true)
    await picture.getByRole("button", { name: "Show the image" }).click()
    await poll(() => picture.locator("img").evaluate((img) => (img as HTMLImageElement).naturalWidth)).toBe(640)
    await page.getByRole("button", { name: "Done" }).click()
    await poll(() => text(page).getAttribute("contenteditable")).toBe("false")

    const row = (await noteRow(NORA))!
    expect(row.body).toContain("<h2>Packing list</h2>")
    const file = /data-file="([0-9a-f-]{36})"/.exec(row.body)![1]
    ids.file = file
    expect(await embedded()).toEqual([ids.task, file].sort())
    const details = await clients[NORA.email].from("file_details").select("storage_path").eq("item_id", file).single()
    ids.path = (details.data as { storage_path: string }).storage_path
    expect(ids.path.startsWith(`${ids[NORA.email]}/`)).toBe(true)
  })

  it("is listed under mentions on the page of the item it refers to, which opens from the note", async () => {
    const page = await openAs(NORA, `/item/${ids.note}`)
    const ref = text(page).locator(`a.note-ref[data-item="${ids.task}"]`)
    await ref.filter({ hasText: "Groceries" }).waitFor()
    await ref.click()
    await poll(() => new URL(page.url()).pathname).toBe(`/item/${ids.task}`)
    await page.locator('[data-section="mentions"]').getByText("in “Trip plan”").waitFor()
  })

  it("keeps the typed text when a second tab saved first, and says why", async () => {
    const first = await openAs(NORA, `/item/${ids.note}`)
    const second = await openAs(NORA, `/item/${ids.note}`, first.context())
    for (const p of [first, second]) {
      await text(p).locator("h2").waitFor()
      await p.getByRole("button", { name: "Edit" }).click()
      await poll(() => text(p).getAttribute("contenteditable")).toBe("true")
    }
    await text(second).locator("h2").click()
    await second.keyboard.press("End")
    await second.keyboard.type(" (second)")
    await second.getByRole("button", { name: "Done" }).click()
    await poll(() => text(second).getAttribute("contenteditable")).toBe("false")

    await text(first).locator("h2").click()
    await first.keyboard.press("End")
    await first.keyboard.type(" my own words")
    await first.getByRole("button", { name: "Done" }).click()
    await status(first)
      .filter({ hasText: "Couldn’t save: this item was changed somewhere else. Refresh the page and try again." })
      .waitFor()
    expect(await text(first).locator("h2").textContent()).toBe("Packing list my own words")
    expect(await text(first).getAttribute("contenteditable")).toBe("true")
    expect((await noteRow(NORA))!.body).toContain("<h2>Packing list (second)</h2>")
  })

  it("refuses a body over 512 KB with its message and loses nothing", async () => {
    const page = await openAs(NORA, `/item/${ids.note}`)
    await text(page).locator("h2").waitFor()
    const before = (await noteRow(NORA))!
    await page.getByRole("button", { name: "Edit" }).click()
    await poll(() => text(page).getAttribute("contenteditable")).toBe("true")
    await text(page).locator("h2").click()
    await page.keyboard.press("End")
    await pasteText(page, "x".repeat(530_000))
    await page.getByRole("button", { name: "Done" }).click()
    await status(page).filter({ hasText: "too large (max 512 KB) — not saved" }).waitFor()
    expect(await text(page).evaluate((el) => el.textContent.length)).toBeGreaterThan(530_000)
    expect(await text(page).getAttribute("contenteditable")).toBe("true")
    expect(await noteRow(NORA)).toEqual(before)
  })

  it("is invisible to a user without access, its picture too, even by a direct storage link", async () => {
    expect(await call<unknown[]>(BEN, "get_item", { p_id: ids.note })).toEqual([])
    expect(await call<unknown[]>(BEN, "resolve_embedded_items", { p_items: [ids.note, ids.file] })).toEqual([])
    const files = clients[BEN.email].storage.from("files")
    expect((await files.download(ids.path)).error).not.toBeNull()
    expect((await files.createSignedUrl(ids.path, 60)).error).not.toBeNull()
    const page = await openAs(BEN, `/item/${ids.note}`)
    await page.getByTestId("item-not-found").waitFor()
    // A link Nora made works for her, not as a way in for Ben's session.
    const mine = await clients[NORA.email].storage.from("files").download(ids.path)
    expect(mine.error).toBeNull()
  })

  it("shown to a reader of the note alone: the reference keeps its label without a link, the picture says no access", async () => {
    // Sharing has no procedures yet: Ben is given read access to the note only.
    runSql(
      stack.gateway,
      `insert into public.item_access (item_id, user_id, level)
       values (${sqlText(ids.note)}, ${sqlText(ids[BEN.email])}, 'reader');`,
    )
    const page = await openAs(BEN, `/item/${ids.note}`)
    const ref = text(page).locator(`a.note-ref[data-item="${ids.task}"]`)
    await ref.and(page.locator('[data-access="none"]')).waitFor()
    expect(await ref.textContent()).toBe("Groceries")
    expect(await ref.getAttribute("href")).toBeNull()
    await text(page).locator(".note-image").getByText("no access to the file").waitFor()
    expect(await text(page).locator(".note-image img").count()).toBe(0)
    expect((await clients[BEN.email].storage.from("files").download(ids.path)).error).not.toBeNull()
  })
})
