// The list editor end to end: a real local backend, the client built against
// it, Debian's Chromium. Lia builds a shopping list, reorders it by drag and by
// keys, ticks entries, and saves the same list from two tabs.
import type { SupabaseClient } from "@supabase/supabase-js"
import type { BrowserContext, Page } from "playwright-core"
import { afterAll, beforeAll, describe, expect, it, vi } from "vitest"
import { nodeClient, type SessionStack } from "./sessionStack"
import { approvedAccount, signedInState, startSectionsStack, type Account, type StoredState } from "../sections/stack"

const LIA: Account = { email: "lia.lists@e2e.test", name: "Lia Lists", password: "Lia-pass-1" }

vi.setConfig({ testTimeout: 300_000 })
const poll = <T>(read: () => Promise<T> | T) => expect.poll(read, { timeout: 30_000, interval: 200 })

let stack: SessionStack
let stored: StoredState
let client: SupabaseClient
const contexts: BrowserContext[] = []

interface Entry {
  id: string
  text: string
  done: boolean
  priority?: number
}

async function call<T = unknown>(rpc: string, params: Record<string, unknown> = {}): Promise<T> {
  const r = await client.rpc(rpc, params)
  if (r.error) throw new Error(`${rpc}: ${r.error.message}`)
  return r.data as T
}
const stored$ = async (id: string) => (await call<{ rows: Entry[]; version: number }[]>("get_list", { p_id: id }))[0]

beforeAll(async () => {
  stack = await startSectionsStack("e2e-lists-dist")
  await approvedAccount(stack.gateway, LIA)
  stored = await signedInState(stack, LIA)
  client = nodeClient(stack.gateway)
  const s = await client.auth.signInWithPassword({ email: LIA.email, password: LIA.password })
  if (s.error) throw s.error
}, 600_000)

afterAll(async () => {
  for (const c of contexts) await c.close().catch(() => {})
  await stack?.close()
})

async function openList(id: string): Promise<Page> {
  const page = await openPage(`/item/${id}`)
  await page.getByTestId("list-editor").waitFor()
  return page
}

async function openPage(path: string): Promise<Page> {
  const context = await stack.browser.newContext({
    viewport: { width: 1280, height: 900 },
    colorScheme: "light",
    storageState: stored,
  })
  contexts.push(context)
  const page = await context.newPage()
  page.setDefaultTimeout(60_000)
  await page.goto(`${stack.web.url}${path}`)
  return page
}

const editor = (page: Page) => page.getByTestId("list-editor")
const shownTexts = (page: Page) => page.getByTestId("entry-text").allTextContents()
const button = (page: Page, name: string) => editor(page).getByRole("button", { name, exact: true })

async function done(page: Page) {
  await button(page, "Done").click()
  await editor(page).and(page.locator(":not([data-dirty])")).waitFor()
}

describe("a shopping list", () => {
  const texts = Array.from({ length: 30 }, (_, i) => `item ${String(i + 1).padStart(2, "0")}`)
  let id: string
  let page: Page

  it("takes 30 entries typed one after another, Enter opening the next", async () => {
    id = await call<string>("create_item", { p_type: "list", p_title: "Shopping" })
    page = await openList(id)
    await editor(page).getByText("empty").waitFor()
    await button(page, "Add item").click()
    for (const [i, text] of texts.entries()) {
      await page.keyboard.type(text)
      if (i < texts.length - 1) await page.keyboard.press("Enter")
    }
    // Enter opens one more entry; on that empty one it adds nothing, and Backspace removes it.
    await page.keyboard.press("Enter")
    await page.keyboard.press("Enter")
    await page.keyboard.press("Backspace")
    await done(page)
    await poll(async () => (await stored$(id)).rows.map((r) => r.text)).toEqual(texts)
    expect(await shownTexts(page)).toEqual(texts)
  })

  it("reorders by dragging a handle onto another entry", async () => {
    const handle = page.locator('[data-entry] [data-testid="drag-handle"]').nth(9)
    const target = page.locator("[data-entry]").nth(1)
    const from = await handle.boundingBox()
    const to = await target.boundingBox()
    if (!from || !to) throw new Error("entries are not laid out")
    await page.mouse.move(from.x + from.width / 2, from.y + from.height / 2)
    await page.mouse.down()
    // Past the 8 px that start a drag, then onto the target in small steps.
    await page.mouse.move(from.x + from.width / 2, from.y - 20, { steps: 5 })
    await page.mouse.move(to.x + to.width / 2, to.y + 4, { steps: 20 })
    await page.mouse.up()
    await poll(() => shownTexts(page).then((t) => t.slice(0, 3))).toEqual(["item 01", "item 10", "item 02"])
    await done(page)
  })

  it("reorders with the arrow keys on a handle alone", async () => {
    await page.getByRole("button", { name: /^Move “item 05”/ }).focus()
    await page.keyboard.press("ArrowUp")
    await page.keyboard.press("ArrowUp")
    await poll(() => shownTexts(page).then((t) => t.slice(0, 5))).toEqual([
      "item 01",
      "item 10",
      "item 02",
      "item 05",
      "item 03",
    ])
    await expect.poll(() => page.evaluate(() => document.activeElement?.getAttribute("aria-label"))).toMatch(/item 05/)
    await done(page)
  })

  it("keeps ticked entries in sight until saved, and hides them after", async () => {
    for (const text of ["item 03", "item 20", "item 30"]) {
      await editor(page).getByRole("checkbox", { name: text }).check()
    }
    expect(await shownTexts(page)).toHaveLength(30)
    await done(page)
    await page.reload()
    await editor(page).getByText("item 01").waitFor()
    await poll(() => shownTexts(page).then((t) => t.length)).toBe(27)
    const rows = (await stored$(id)).rows
    expect(rows.filter((r) => r.done).map((r) => r.text)).toEqual(["item 03", "item 20", "item 30"])
    expect(rows.slice(0, 4).map((r) => r.text)).toEqual(["item 01", "item 10", "item 02", "item 05"])
    expect((await shownTexts(page)).slice(0, 4)).toEqual(["item 01", "item 10", "item 02", "item 05"])
  })
})

async function dragOnto(page: Page, handleOf: string, onto: string) {
  const from = await page.getByRole("button", { name: `Move “${handleOf}”`, exact: false }).boundingBox()
  const to = await page.locator(`[data-entry="${onto}"]`).boundingBox()
  if (!from || !to) throw new Error("entries are not laid out")
  await page.mouse.move(from.x + from.width / 2, from.y + from.height / 2)
  await page.mouse.down()
  await page.mouse.move(from.x + from.width / 2, from.y - 20, { steps: 5 })
  await page.mouse.move(to.x + to.width / 2, to.y + 4, { steps: 20 })
  await page.mouse.up()
}

describe("a long list", () => {
  it("draws the entries near the window only, and still moves, drags, steps by keys and adds at the far end", async () => {
    const n = 400
    const rows = Array.from({ length: n }, (_, i) => ({ id: `r${i}`, text: `line ${i}`, done: false }))
    const id = await call<string>("create_item", { p_type: "list", p_title: "Long" })
    await call("set_list", { p_id: id, p_expected_version: 1, p_rows: rows })
    const page = await openList(id)
    await editor(page).getByText("line 0", { exact: true }).waitFor()
    const drawn = await page.locator("[data-entry]").count()
    expect(drawn).toBeGreaterThan(10)
    expect(drawn).toBeLessThan(100)

    // At the far end: the last entry to the top, then a drag and two steps up by keys.
    await page.evaluate(() => window.scrollTo(0, document.documentElement.scrollHeight))
    await page.locator('[data-entry="r399"]').getByRole("button", { name: "Move to top" }).click()
    await page.locator('[data-entry="r398"]').evaluate((el) => el.scrollIntoView({ block: "center" }))
    await dragOnto(page, "line 398", "r396")
    await poll(() => shownTexts(page).then((t) => t.slice(-3))).toEqual(["line 398", "line 396", "line 397"])
    await page.getByRole("button", { name: /^Move “line 397”/ }).focus()
    await page.keyboard.press("ArrowUp")
    await page.keyboard.press("ArrowUp")
    await expect.poll(() => page.evaluate(() => document.activeElement?.getAttribute("aria-label"))).toMatch(/line 397/)
    await done(page)
    await poll(async () => {
      const texts = (await stored$(id)).rows.map((r) => r.text)
      return [texts[0], ...texts.slice(-4)]
    }).toEqual(["line 399", "line 395", "line 397", "line 398", "line 396"])

    // Add item from the top of the page: the caret goes to the new entry at the far end.
    await page.evaluate(() => window.scrollTo(0, 0))
    await button(page, "Add item").click()
    await page.keyboard.type("new at the end")
    await done(page)
    await poll(async () => (await stored$(id)).rows.at(-1)?.text).toBe("new at the end")
    expect((await stored$(id)).rows).toHaveLength(n + 1)
  })
})

describe("two tabs on one list", () => {
  it("tells the later save that the list changed and keeps what was typed there", async () => {
    const id = await call<string>("create_item", { p_type: "list", p_title: "Shared" })
    await call("set_list", { p_id: id, p_expected_version: 1, p_rows: [{ id: "a", text: "bread", done: false }] })
    const first = await openList(id)
    const second = await openList(id)
    for (const page of [first, second]) await editor(page).getByText("bread").waitFor()

    await button(second, "Edit").click()
    await second.getByRole("textbox", { name: "Item 1" }).fill("bread from the second tab")
    await button(first, "Edit").click()
    await first.getByRole("textbox", { name: "Item 1" }).fill("bread from the first tab")
    await done(first)
    await poll(async () => (await stored$(id)).rows[0].text).toBe("bread from the first tab")

    await button(second, "Done").click()
    await second.getByText("Couldn’t save: this item was changed somewhere else.", { exact: false }).waitFor()
    await second.getByText("This list was saved somewhere else meanwhile.", { exact: false }).waitFor()
    await expect
      .poll(() => second.getByRole("textbox", { name: "Item 1" }).inputValue())
      .toBe("bread from the second tab")
    expect((await stored$(id)).rows[0].text).toBe("bread from the first tab")

    // The user chooses: their entries replace the stored ones.
    await second.getByRole("button", { name: "Save mine" }).click()
    await poll(async () => (await stored$(id)).rows[0].text).toBe("bread from the second tab")
  })
})

describe("the New list dialog", () => {
  it("makes a list with its first entries, Enter moving on and Backspace removing an empty one", async () => {
    const page = await openPage("/lists")
    await page.getByRole("button", { name: "New list", exact: true }).first().click()
    const dialog = page.getByTestId("list-create")
    await dialog.getByLabel("List name").fill("Camping")
    await dialog.getByLabel("List name").press("Enter")
    await page.keyboard.type("tent")
    await page.keyboard.press("Enter")
    await page.keyboard.type("stove")
    await page.keyboard.press("Enter")
    // An empty entry goes with Backspace; the caret is back at the end of "stove".
    await page.keyboard.press("Backspace")
    await page.keyboard.type("s")
    await dialog.locator("[data-entry]").first().getByRole("checkbox").check()
    await page.getByRole("dialog").getByRole("button", { name: "Create" }).click()
    // The new list's page opens with the entries as typed.
    await page.getByTestId("list-editor").waitFor()
    const id = new URL(page.url()).pathname.split("/").pop()!
    const list = await stored$(id)
    expect(list.rows.map((r) => [r.text, r.done])).toEqual([
      ["tent", true],
      ["stoves", false],
    ])
  })
})
