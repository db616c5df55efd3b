// The item page and the links between items end to end: a real local
// backend, the client built against it, Debian's Chromium. Two approved
// accounts; the first one's items are made through the backend and then
// worked on through the page, in order.
import type { BrowserContext, Locator, Page } from "playwright-core"
import type { SupabaseClient } from "@supabase/supabase-js"
import { afterAll, beforeAll, describe, expect, it } from "vitest"
import path from "node:path"
import { launchChromium, ROOT, startStaticHost } from "./harness"
import { clientBuildFor } from "./clientBuild"
import { adminPassword, nodeClient, startGateway, type SessionStack } from "./sessionStack"

const FAY = { email: "fay@e2e.test", name: "Fay Items", password: "Fay-pass-1" }
const GUS = { email: "gus@e2e.test", name: "Gus Items", password: "Gus-pass-1" }

let stack: SessionStack
let fay: SupabaseClient
const stored: Record<string, Awaited<ReturnType<BrowserContext["storageState"]>>> = {}
const contexts: BrowserContext[] = []
const ids: Record<string, string> = {}

// The machine running the suites is often busy: wait for the page generously.
const poll = <T>(read: () => Promise<T> | T) => expect.poll(read, { timeout: 30_000, interval: 200 })
const FLOW_TIMEOUT = 180_000

async function approvedAccount(who: typeof FAY): Promise<void> {
  const client = nodeClient(stack.gateway)
  const up = await client.auth.signUp({
    email: who.email,
    password: who.password,
    options: { data: { display_name: who.name } },
  })
  if (up.error) throw up.error
  const admin = nodeClient(stack.gateway)
  const a = await admin.auth.signInWithPassword({
    email: "admin@kelvoria.local",
    password: adminPassword(stack.gateway),
  })
  if (a.error) throw a.error
  const ok = await admin.rpc("set_user_approved", { p_user: up.data.user!.id, p_approved: true })
  if (ok.error) throw ok.error
}

async function signInOnce(who: typeof FAY): Promise<void> {
  const context = await stack.browser.newContext({ viewport: { width: 1280, height: 900 }, colorScheme: "light" })
  const page = await context.newPage()
  await page.goto(`${stack.web.url}/?lang=en`)
  await page.getByRole("tab", { name: "Sign in" }).click()
  await page.getByLabel("Email").fill(who.email)
  await page.getByLabel("Password").fill(who.password)
  await page.getByLabel("Password").press("Enter")
  await page.getByTestId("app-frame").waitFor()
  stored[who.email] = await context.storageState()
  await context.close()
}

/** A client build and a backend of this suite's own, so suites never share an output folder. */
async function startStack(): Promise<SessionStack> {
  const built = await clientBuildFor(path.join(ROOT, "build/e2e-itempage-dist"))
  const { port, key } = built
  const web = await startStaticHost(built.outDir)
  const gateway = await startGateway({ port, key, origins: [web.url], siteUrl: web.url }).catch(async (e) => {
    await web.close()
    throw e
  })
  const browser = await launchChromium()
  return {
    gateway,
    web,
    browser,
    async close() {
      await browser.close().catch(() => {})
      await gateway.stop()
      await web.close()
    },
  }
}

async function call<T = unknown>(rpc: string, params: Record<string, unknown> = {}): Promise<T> {
  const r = await fay.rpc(rpc, params)
  if (r.error) throw new Error(`${rpc}: ${r.error.message}`)
  return r.data as T
}

async function create(type: string, title: string): Promise<string> {
  const id = await call<string>("create_item", { p_type: type, p_title: title })
  ids[title] = id
  return id
}

const put = (item: string, container: string) =>
  call("add_belongs_to", { p_item: ids[item], p_container: ids[container] })

beforeAll(async () => {
  stack = await startStack()
  await approvedAccount(FAY)
  await approvedAccount(GUS)
  await signInOnce(FAY)
  await signInOnce(GUS)
  fay = nodeClient(stack.gateway)
  const s = await fay.auth.signInWithPassword({ email: FAY.email, password: FAY.password })
  if (s.error) throw s.error
  await create("note_folder", "Recipes")
  await create("project", "Garden")
  await create("note", "Seeds")
  await create("note_folder", "Kitchen")
  await create("note", "Soup")
  await put("Soup", "Kitchen")
  await put("Kitchen", "Garden")
}, 300_000)

afterAll(async () => {
  for (const c of contexts) await c.close().catch(() => {})
  await stack?.close()
})

async function openAs(who: typeof FAY, at: string): Promise<Page> {
  const context = await stack.browser.newContext({
    viewport: { width: 1280, height: 900 },
    colorScheme: "light",
    storageState: stored[who.email],
  })
  contexts.push(context)
  const page = await context.newPage()
  await page.goto(`${stack.web.url}${at}`)
  await page.getByTestId("app-frame").waitFor()
  return page
}

const openItem = (title: string, who = FAY) => openAs(who, `/item/${ids[title]}`)
const crumbs = (page: Page) => page.getByTestId("breadcrumbs")
const lastCrumb = async (page: Page) => (await crumbs(page).locator(":scope > span").last().textContent()) ?? ""
const card = (page: Page, type: string) => page.locator(`[data-section="${type}"]`)
const row = (scope: Locator, title: string) =>
  scope
    .locator("[data-row]")
    .filter({ has: scope.page().locator("[data-title]", { hasText: new RegExp(`^${title}$`) }) })
const relationsOf = (r: Locator) => r.locator("[data-relations]").getAttribute("data-relations")

/** The kinds of link between the host and each item, from the backend. */
async function relations(host: string, items: string[]): Promise<string[]> {
  const rows = await call<{ item_id: string; kind: string }[]>("list_my_relations", {
    p_host: ids[host],
    p_ids: items.map((i) => ids[i]),
  })
  return rows.map((r) => `${Object.keys(ids).find((k) => ids[k] === r.item_id)}:${r.kind}`).sort()
}

async function moreMenu(page: Page, entry: string): Promise<void> {
  await page.getByTestId("title-editor").getByRole("button", { name: "More" }).click()
  await page.getByRole("menuitem", { name: entry }).click()
}

describe("the page of an item", { timeout: FLOW_TIMEOUT }, () => {
  it("renames a folder in place: the breadcrumb follows the typing, the name is saved and stays", async () => {
    const page = await openItem("Recipes")
    await page.getByTestId("item-title").filter({ hasText: "Recipes" }).waitFor()
    expect(await crumbs(page).textContent()).toBe("/Recipes")

    await page.getByTestId("title-editor").getByRole("button", { name: "Edit" }).click()
    const field = page.getByRole("textbox", { name: "Title" })
    await field.press("End")
    await field.pressSequentially(" box")
    await poll(() => lastCrumb(page)).toBe("Recipes box")
    await field.press("Enter")
    await poll(
      async () => (await call<{ title: string; version: number }[]>("get_item", { p_id: ids.Recipes }))[0],
    ).toMatchObject({ title: "Recipes box", version: 2 })

    await page.reload()
    await page.getByTestId("item-title").filter({ hasText: "Recipes box" }).waitFor()
    expect(await lastCrumb(page)).toBe("Recipes box")
  })

  it("links a note from the notes panel of a project", async () => {
    const page = await openItem("Garden")
    await page.getByTestId("item-panels").waitFor()
    const notes = card(page, "note")
    // the linked folder is listed with its contents
    await row(notes, "Kitchen").waitFor()
    await notes.locator('[aria-label="Add note"]').click()
    const dialog = page.getByTestId("add-to-dialog")
    await poll(() => dialog.locator("h2").first().textContent()).toBe("Add note to Garden")
    // what is linked already cannot be picked again
    await row(dialog, "Kitchen").getByText("already added").waitFor()
    await row(dialog, "Seeds").click()
    await dialog.waitFor({ state: "detached" })
    await row(notes, "Seeds").waitFor()
    await poll(() => relationsOf(row(notes, "Seeds"))).toBe("belongs_to")
    expect(await relations("Garden", ["Seeds"])).toEqual(["Seeds:belongs_to"])
  })

  it("unlinks the alphabetically first kind; the row stays connected and unlinks again", async () => {
    await call("connect_items", { p_a: ids.Garden, p_b: ids.Seeds })
    const page = await openItem("Garden")
    const notes = card(page, "note")
    const seeds = row(notes, "Seeds")
    await poll(() => relationsOf(seeds)).toBe("belongs_to connected_to")

    await seeds.getByRole("button", { name: "Unlink" }).click()
    let dialog = page.getByTestId("unlink-dialog")
    await dialog.getByText("Unlink “Seeds”? The note itself won't be deleted — only the link.").waitFor()
    await dialog.getByRole("button", { name: "Unlink" }).click()
    await dialog.waitFor({ state: "detached" })
    await poll(() => relationsOf(seeds)).toBe("connected_to")
    expect(await relations("Garden", ["Seeds"])).toEqual(["Seeds:connected_to"])

    await seeds.getByRole("button", { name: "Unlink" }).click()
    dialog = page.getByTestId("unlink-dialog")
    await dialog.getByRole("button", { name: "Unlink" }).click()
    await dialog.waitFor({ state: "detached" })
    await seeds.waitFor({ state: "detached" })
    expect(await relations("Garden", ["Seeds"])).toEqual([])
    // the note itself is still there
    expect(await call<unknown[]>("get_item", { p_id: ids.Seeds })).toHaveLength(1)
  })

  it("links an item directly from a linked folder's contents", async () => {
    const page = await openItem("Garden")
    const notes = card(page, "note")
    const soup = row(notes, "Soup")
    await soup.waitFor()
    expect(await soup.getAttribute("data-depth")).toBe("1")
    expect(await soup.getByRole("button", { name: "Unlink" }).count()).toBe(0)
    await soup.getByRole("button", { name: "Link directly" }).click()
    await poll(() => relationsOf(row(notes, "Soup"))).toBe("belongs_to")
    await row(notes, "Soup").getByRole("button", { name: "Unlink" }).waitFor()
    expect(await relations("Garden", ["Soup"])).toEqual(["Soup:belongs_to"])
  })

  it("a project inside another: below on the outer page, above a divider on its own; unlinking the outer one takes it out", async () => {
    await create("project", "Outer")
    await create("project", "Inner")
    await put("Inner", "Outer")
    const rowsAndDivider = (scope: Locator) =>
      scope
        .locator("[data-row], hr")
        .evaluateAll((els) => els.map((e) => (e.tagName === "HR" ? "—" : e.querySelector("[data-title]")?.textContent)))
    const relationText = (r: Locator) => r.locator('[data-relation="belongs_to"]').getAttribute("aria-label")

    const outerPage = await openItem("Outer")
    const onOuter = card(outerPage, "project")
    await row(onOuter, "Inner").waitFor()
    expect(await rowsAndDivider(onOuter)).toEqual(["Inner"])
    expect(await relationText(row(onOuter, "Inner"))).toBe("belongs to ↑")

    const page = await openItem("Inner")
    const projects = card(page, "project")
    const outer = row(projects, "Outer")
    await outer.waitFor()
    expect(await rowsAndDivider(projects)).toEqual(["Outer", "—"])
    expect(await relationText(outer)).toBe("contains ↓")

    await outer.getByRole("button", { name: "Unlink" }).click()
    const dialog = page.getByTestId("unlink-dialog")
    await dialog.getByRole("button", { name: "Unlink" }).click()
    await dialog.waitFor({ state: "detached" })
    await outer.waitFor({ state: "detached" })
    expect(await relations("Outer", ["Inner"])).toEqual([])
    expect(await call<unknown[]>("get_item", { p_id: ids.Outer })).toHaveLength(1)
  })

  it("hides a folder with its bundle, leaves for home, and restores it from its page", async () => {
    const page = await openItem("Kitchen")
    await page.getByTestId("item-title").filter({ hasText: "Kitchen" }).waitFor()
    await moreMenu(page, "Hide")
    const dialog = page.getByTestId("hide-dialog")
    const hide = dialog.getByRole("button", { name: /^Hide \(/ })
    await poll(() => hide.textContent()).toBe("Hide (2)")
    expect(await dialog.locator("[data-hide-row]").allTextContents()).toEqual(["Soup", "Kitchen"])
    await hide.click()
    await page.waitForURL((u) => u.pathname === "/")
    const hidden = async () => (await call<{ title: string }[]>("list_my_hidden")).map((r) => r.title).sort()
    expect(await hidden()).toEqual(["Kitchen", "Soup"])

    const again = await openItem("Kitchen")
    await again.getByTestId("item-title").filter({ hasText: "Kitchen" }).waitFor()
    await moreMenu(again, "Restore")
    await poll(hidden).toEqual(["Soup"])
    // the menu offers hiding again once the hidden set is read anew
    await again.getByTestId("title-editor").getByRole("button", { name: "More" }).click()
    await again.getByRole("menuitem", { name: "Hide" }).waitFor()
  })

  it("moves an item to the trash and leaves for its section in place of the page", async () => {
    const page = await openItem("Recipes")
    await page.getByTestId("item-title").filter({ hasText: "Recipes box" }).waitFor()
    await moreMenu(page, "To trash")
    const dialog = page.getByTestId("trash-dialog")
    await dialog
      .getByText("Give up ownership of “Recipes box”? The object will go to the trash and can be restored for 30 days.")
      .waitFor()
    await dialog.getByRole("button", { name: "To trash" }).click()
    await page.waitForURL((u) => u.pathname === "/notes")
    await page.locator('[data-page="section:note"]').waitFor()
    expect(await call<unknown[]>("get_item", { p_id: ids.Recipes })).toEqual([])
    // the trashed page is not one step back
    await page.goBack().catch(() => null)
    expect(new URL(page.url()).pathname).not.toBe(`/item/${ids.Recipes}`)
  })
})

describe("another user", { timeout: FLOW_TIMEOUT }, () => {
  it("cannot open the first user's item", async () => {
    const page = await openItem("Garden", GUS)
    await page.getByTestId("item-not-found").waitFor()
    expect(await page.getByTestId("item-not-found").textContent()).toBe("Object not found or unavailable.")
    expect(await page.getByTestId("item-panels").count()).toBe(0)
    expect(await page.getByText("Garden").count()).toBe(0)
  })
})
