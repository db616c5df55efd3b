// The home page and the section pages end to end: a real local backend, the
// client built against it, Debian's Chromium. Two approved accounts; the
// flows run in order on the first account's items.
import type { BrowserContext, Locator, Page } from "playwright-core"
import { afterAll, beforeAll, describe, expect, it, vi } from "vitest"
import { approvedAccount, signedInState, startSectionsStack, type Account, type StoredState } from "./stack"
import { nodeClient, type SessionStack } from "../browser/sessionStack"

const DANA: Account = { email: "dana@e2e.test", name: "Dana Sections", password: "Dana-pass-1" }
const EVE: Account = { email: "eve@e2e.test", name: "Eve Sections", password: "Eve-pass-1" }

// A busy machine renders slowly; these flows wait for what they need, not for a clock.
vi.setConfig({ testTimeout: 180_000 })

let stack: SessionStack
const stored: Record<string, StoredState> = {}
const contexts: BrowserContext[] = []

beforeAll(async () => {
  stack = await startSectionsStack("e2e-sections-dist")
  for (const who of [DANA, EVE]) {
    await approvedAccount(stack.gateway, who)
    stored[who.email] = await signedInState(stack, who)
  }
}, 300_000)

afterAll(async () => {
  for (const c of contexts) await c.close().catch(() => {})
  await stack?.close()
})

async function openAs(who: Account, path: string): Promise<Page> {
  const context = await stack.browser.newContext({
    viewport: { width: 1280, height: 900 },
    colorScheme: "light",
    storageState: stored[who.email],
  })
  contexts.push(context)
  const page = await context.newPage()
  page.setDefaultTimeout(60_000)
  await page.goto(`${stack.web.url}${path}`)
  await page.getByTestId("app-frame").waitFor()
  return page
}

const card = (page: Page, type: string) => page.locator(`[data-section="${type}"]`)
const row = (scope: Locator, title: string) =>
  scope
    .locator("[data-row]")
    .filter({ has: scope.page().locator("[data-title]", { hasText: new RegExp(`^${title}$`) }) })

/** Fills the name dialog that a card's button opened and waits for it to close. */
async function nameDialog(page: Page, title: string, name: string): Promise<void> {
  const dialog = page.getByRole("dialog").filter({ hasText: title })
  await dialog.getByLabel("Name").fill(name)
  await dialog.getByRole("button", { name: "Add" }).click()
  await dialog.waitFor({ state: "detached" })
}

/** Presses a card's add button, or the same button on its chip when the card is empty. */
async function pressAdd(page: Page, type: string, label: string): Promise<void> {
  // an empty card stays mounted, hidden, so only its chip's button is visible
  await page
    .locator(
      `[data-empty-chip="${type}"] [aria-label="${label}"], [data-section="${type}"]:not([data-empty]) [aria-label="${label}"]`,
    )
    .click()
}

/** Drags a row by its handle onto another row, the way a mouse does. */
async function drag(page: Page, source: Locator, target: Locator): Promise<void> {
  const handle = source.locator("[data-drag-handle]")
  const from = (await handle.boundingBox())!
  const to = (await target.boundingBox())!
  await page.mouse.move(from.x + from.width / 2, from.y + from.height / 2)
  await page.mouse.down()
  await page.mouse.move(from.x + from.width / 2 + 10, from.y + from.height / 2 + 10, { steps: 3 })
  await page.mouse.move(to.x + to.width / 3, to.y + to.height / 2, { steps: 12 })
}

async function rowsOf(rpc: string): Promise<{ id: string; title: string; parents: { id: string }[] | null }[]> {
  const client = nodeClient(stack.gateway)
  const s = await client.auth.signInWithPassword({ email: DANA.email, password: DANA.password })
  if (s.error) throw s.error
  const r = await client.rpc(rpc, { p_show_all: false })
  if (r.error) throw r.error
  return r.data
}

describe("home page of an empty account", () => {
  it("shows every section as a chip in the strip, the ones without a create button included", async () => {
    const page = await openAs(DANA, "/")
    const strip = page.getByTestId("empty-strip")
    await strip.waitFor()
    for (const type of [
      "task",
      "event",
      "list",
      "note",
      "file",
      "project",
      "space",
      "place",
      "contact",
      "chat",
      "mail",
      "tag",
    ]) {
      await strip.locator(`[data-empty-chip="${type}"]`).waitFor()
    }
    // mail only makes folders: its chip carries that one button
    await expect(strip.locator('[data-empty-chip="mail"] [aria-label="New mail folder"]').count()).resolves.toBe(1)
    await expect(page.locator("[data-section][data-empty]").count()).resolves.toBe(12)
  })
})

describe("creating and nesting", () => {
  it("creates folders and items from the home page; the cards replace their chips", async () => {
    const page = await openAs(DANA, "/")
    await page.getByTestId("empty-strip").waitFor()
    await pressAdd(page, "note", "New note folder")
    await nameDialog(page, "New note folder", "Trips")
    await pressAdd(page, "note", "New note folder")
    await nameDialog(page, "New note folder", "Archive")
    await pressAdd(page, "note", "New note")
    // A note is created in its own dialog, with a title and a text.
    const noteDialog = page.getByRole("dialog").filter({ hasText: "New note" })
    await noteDialog.getByLabel("Note title").fill("Rome plan")
    await noteDialog.getByRole("button", { name: "Create" }).click()
    await noteDialog.waitFor({ state: "detached" })
    await pressAdd(page, "list", "New list")
    // A list is created in its own dialog, with its first entries, and its page opens.
    const listDialog = page.getByRole("dialog").filter({ hasText: "New list" })
    await listDialog.getByLabel("List name").fill("Packing")
    await listDialog.getByRole("button", { name: "Create" }).click()
    await listDialog.waitFor({ state: "detached" })
    await page.getByTestId("list-editor").waitFor()
    await page.goBack()

    const notes = card(page, "note")
    for (const t of ["Trips", "Archive", "Rome plan"]) await row(notes, t).waitFor()
    await row(card(page, "list"), "Packing").waitFor()
    await expect(page.locator('[data-empty-chip="note"]').count()).resolves.toBe(0)
    // folders first, then the note
    const titles = await notes.locator("[data-row] [data-title]").allTextContents()
    expect(titles).toEqual(["Archive", "Trips", "Rome plan"])
  })

  it("puts a note into a note folder by dragging it there", async () => {
    const page = await openAs(DANA, "/notes")
    const notes = card(page, "note")
    await row(notes, "Rome plan").waitFor()
    await drag(page, row(notes, "Rome plan"), row(notes, "Trips"))
    await expect(row(notes, "Trips").getAttribute("data-drop-target")).resolves.toBe("true")
    await page.mouse.up()
    const dialog = page.getByRole("dialog").filter({ hasText: "What to do?" })
    await dialog.getByRole("button", { name: "Put «Rome plan» into folder «Trips»" }).click()
    await page.getByText("Done", { exact: true }).waitFor()
    await dialog.waitFor({ state: "detached" })

    // the note now stands in the folder, not at the top
    await expect
      .poll(async () => (await notes.locator('[data-row][data-depth="0"] [data-title]').allTextContents()).join("|"))
      .toBe("Archive|Trips")
    await row(notes, "Trips").getByRole("button", { name: "note folder" }).click()
    await notes.locator('[data-row][data-depth="1"]').filter({ hasText: "Rome plan" }).waitFor()
    const rome = (await rowsOf("list_my_notes")).find((r) => r.title === "Rome plan")!
    expect(rome.parents?.length).toBe(1)
  })

  it("a list dropped onto a note folder offers nothing: no outline and no dialog", async () => {
    const page = await openAs(DANA, "/")
    const list = row(card(page, "list"), "Packing")
    const folder = row(card(page, "note"), "Archive")
    await list.waitFor()
    await folder.waitFor()
    await drag(page, list, folder)
    expect(await folder.getAttribute("data-drop-target")).toBeNull()
    await page.mouse.up()
    await page.waitForTimeout(500)
    await expect(page.getByRole("dialog").count()).resolves.toBe(0)
    const lists = await rowsOf("list_my_lists")
    expect(lists.find((r) => r.title === "Packing")?.parents ?? []).toEqual([])
  })

  it("a note put into a second folder shows in both", async () => {
    const page = await openAs(DANA, "/notes")
    const notes = card(page, "note")
    await row(notes, "Trips").getByRole("button", { name: "note folder" }).click()
    const rome = notes.locator('[data-row][data-depth="1"]').filter({ hasText: "Rome plan" })
    await rome.waitFor()
    await drag(page, rome, row(notes, "Archive"))
    await page.mouse.up()
    await page.getByRole("dialog").getByRole("button", { name: "Put «Rome plan» into folder «Archive»" }).click()
    await page.getByText("Done", { exact: true }).waitFor()
    await row(notes, "Archive").getByRole("button", { name: "note folder" }).click()
    await expect
      .poll(() => notes.locator('[data-row][data-depth="1"]').filter({ hasText: "Rome plan" }).count())
      .toBe(2)
    const parents = (await rowsOf("list_my_notes")).find((r) => r.title === "Rome plan")!.parents!
    expect(parents).toHaveLength(2)
  })

  it("the badges count links per row and tell who made each item and when", async () => {
    const page = await openAs(DANA, "/notes")
    const notes = card(page, "note")
    await row(notes, "Trips").waitFor()
    await notes.getByRole("button", { name: "More" }).click()
    await page.getByRole("menuitemcheckbox", { name: "Connections" }).click()
    await page.keyboard.press("Escape")
    await row(notes, "Trips").getByRole("button", { name: "note folder" }).click()
    const rome = notes.locator('[data-row][data-depth="1"]').filter({ hasText: "Rome plan" })
    // the note stands in two folders; each folder holds the note
    await expect.poll(() => rome.locator("[data-links]").getAttribute("data-links")).toBe("2")
    await expect.poll(() => row(notes, "Trips").locator("[data-links]").getAttribute("data-links")).toBe("1")
    await rome.locator("[data-links]").hover()
    await page.locator("[data-neighbourhood]").getByText("note folder").waitFor()
    expect(await page.locator("[data-neighbourhood]").textContent()).toContain("↑2")

    await notes.getByRole("button", { name: "More" }).click()
    await page.getByRole("menuitemcheckbox", { name: "Who and when" }).click()
    await page.keyboard.press("Escape")
    const line = rome.locator("[data-second-line]")
    await expect.poll(() => line.textContent()).toMatch(/^created \d\d.\d\d.\d\d \(Dana Sections\)$/)
  })

  it("searching lists matching folders and items flat", async () => {
    const page = await openAs(DANA, "/")
    await row(card(page, "note"), "Trips").waitFor()
    await page.getByLabel("Search by name…").fill("r")
    const notes = card(page, "note")
    // depth-first, each item once: the note is met first inside Archive
    await expect
      .poll(async () => (await notes.locator("[data-row] [data-title]").allTextContents()).join("|"))
      .toBe("Archive|Rome plan|Trips")
    expect(await notes.locator('[data-row][data-depth="1"]').count()).toBe(0)
    // a card's own text wins over the page's
    await notes.getByLabel("Search…").fill("rome")
    await expect
      .poll(async () => (await notes.locator("[data-row] [data-title]").allTextContents()).join("|"))
      .toBe("Rome plan")
    await page.getByLabel("Search by name…").fill("zzz")
    await card(page, "list").getByText("nothing found").waitFor()
  })
})

describe("a second user", () => {
  it("sees none of the first user's items", async () => {
    const page = await openAs(EVE, "/")
    const strip = page.getByTestId("empty-strip")
    await strip.locator('[data-empty-chip="note"]').waitFor()
    await strip.locator('[data-empty-chip="list"]').waitFor()
    expect(await page.locator("[data-row]").count()).toBe(0)
    const notesPage = await openAs(EVE, "/notes")
    await notesPage.locator('[data-empty-chip="note"]').waitFor()
    expect(await notesPage.locator("[data-row]").count()).toBe(0)
  })
})
