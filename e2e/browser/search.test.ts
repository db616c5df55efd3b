// Search end to end: the search page with its query in the address, Russian
// stemming and a typo, and the quick-open palette driven by the keyboard
// alone. A real local backend, the client built against it, Debian's Chromium.
import type { SupabaseClient } from "@supabase/supabase-js"
import type { BrowserContext, Page } from "playwright-core"
import { afterAll, beforeAll, describe, expect, it, vi } from "vitest"
import { nodeClient, type SessionStack } from "./sessionStack"
import { approvedAccount, signedInState, startSectionsStack, type Account, type StoredState } from "../sections/stack"

const SEB: Account = { email: "seb.search@e2e.test", name: "Seb Search", password: "Seb-pass-1" }
const UNA: Account = { email: "una.search@e2e.test", name: "Una Search", password: "Una-pass-1" }

vi.setConfig({ testTimeout: 240_000 })

let stack: SessionStack
let stored: StoredState
const contexts: BrowserContext[] = []
const ids: Record<string, string> = {}

async function signedIn(who: Account): Promise<SupabaseClient> {
  const client = nodeClient(stack.gateway)
  const s = await client.auth.signInWithPassword({ email: who.email, password: who.password })
  if (s.error) throw s.error
  return client
}

async function create(client: SupabaseClient, type: string, title: string, body?: string): Promise<string> {
  const r = await client.rpc("create_item", { p_type: type, p_title: title, p_body: body ?? null })
  if (r.error) throw new Error(r.error.message)
  return r.data as string
}

beforeAll(async () => {
  stack = await startSectionsStack("e2e-search-dist")
  await approvedAccount(stack.gateway, SEB)
  await approvedAccount(stack.gateway, UNA)
  stored = await signedInState(stack, SEB)
  const seb = await signedIn(SEB)
  ids.books = await create(seb, "note", "Мои книги", "<p>Полка в гостиной</p>")
  ids.shopping = await create(seb, "list", "Shopping for the weekend")
  ids.garden = await create(seb, "project", "Garden")
  const una = await signedIn(UNA)
  ids.unas = await create(una, "note", "Книга Уны")
}, 600_000)

afterAll(async () => {
  for (const c of contexts) await c.close().catch(() => {})
  await stack?.close()
})

async function open(path: string): Promise<Page> {
  const context = await stack.browser.newContext({
    viewport: { width: 1280, height: 900 },
    colorScheme: "light",
    storageState: stored,
  })
  contexts.push(context)
  const page = await context.newPage()
  page.setDefaultTimeout(60_000)
  await page.goto(`${stack.web.url}${path}`)
  await page.getByTestId("app-frame").waitFor()
  return page
}

/** Opens the palette and waits until typing goes into it. */
async function palette(page: Page, open: () => Promise<void>) {
  await open()
  const dialog = page.getByTestId("quick-open-dialog")
  const field = dialog.getByRole("textbox")
  await field.waitFor()
  await expect.poll(() => field.evaluate((el) => el === document.activeElement)).toBe(true)
  return dialog
}

const hitTitles = (page: Page) => page.locator("[data-hit] [data-title]").allTextContents()

describe("the search page", () => {
  it("runs the query of the address: another form of a Russian word finds the item, never another user's", async () => {
    const page = await open(`/search?q=${encodeURIComponent("книга")}`)
    await expect.poll(() => page.getByRole("textbox", { name: "Search" }).inputValue()).toBe("книга")
    await page.locator(`[data-hit="${ids.books}"]`).waitFor()
    expect(await hitTitles(page)).toEqual(["Мои книги"])
  })

  it("finds a title with a typo in it, and writes the new query into the address", async () => {
    const page = await open("/search")
    const field = page.getByRole("textbox", { name: "Search" })
    const find = page.getByRole("button", { name: "Find" })
    await field.fill("   ")
    expect(await find.isDisabled()).toBe(true)
    await field.fill("shoping")
    await field.press("Enter")
    await page.locator(`[data-hit="${ids.shopping}"]`).waitFor()
    expect(new URL(page.url()).searchParams.get("q")).toBe("shoping")
    await page.locator(`[data-hit="${ids.shopping}"]`).click()
    await page.waitForURL(`**/item/${ids.shopping}`)
  })

  it("says when nothing is found", async () => {
    const page = await open(`/search?q=zzqxw`)
    await page.getByTestId("search-empty").getByText("Nothing found.").waitFor()
  })
})

describe("quick open", () => {
  it("finds an item by the start of its title and opens it, all from the keyboard", async () => {
    const page = await open("/")
    const dialog = await palette(page, () => page.keyboard.press("Control+K"))
    await page.keyboard.type("gard")
    await dialog.locator(`[data-palette-row="item:${ids.garden}"][aria-selected="true"]`).waitFor()
    await page.keyboard.press("Enter")
    await page.waitForURL(`**/item/${ids.garden}`)
    await expect.poll(() => dialog.count()).toBe(0)
  })

  it("jumps to a section by its name with the arrow keys", async () => {
    const page = await open("/")
    const dialog = await palette(page, () => page.keyboard.press("Control+K"))
    await page.keyboard.type("trash")
    // Items come first; the arrow keys reach the page below them.
    await dialog.locator('[data-palette-row="page:/trash"]').waitFor()
    for (let i = 0; i < 5; i++) {
      if ((await dialog.locator('[data-palette-row="page:/trash"][aria-selected="true"]').count()) > 0) break
      await page.keyboard.press("ArrowDown")
    }
    await page.keyboard.press("Enter")
    await page.waitForURL("**/trash")
  })

  it("hands a query over to the search page", async () => {
    const page = await open("/")
    const dialog = await palette(page, () => page.getByTestId("quick-open").click())
    await page.keyboard.type("книги")
    await dialog.locator(`[data-palette-row="item:${ids.books}"]`).waitFor()
    await page.keyboard.press("ArrowUp")
    await dialog.locator('[data-palette-row="search"][aria-selected="true"]').waitFor()
    await page.keyboard.press("Enter")
    await page.waitForURL("**/search?q=*")
    await page.locator(`[data-hit="${ids.books}"]`).waitFor()
    await page.keyboard.press("Escape")
  })
})
