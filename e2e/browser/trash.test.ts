// The trash, the hidden page and the journal end to end: a real local backend,
// the client built against it, Debian's Chromium. Fay owns the items; Gus
// reads one of them. The flows run in order on the same items.
import type { BrowserContext, Locator, Page } from "playwright-core"
import type { SupabaseClient } from "@supabase/supabase-js"
import { afterAll, beforeAll, describe, expect, it, vi } from "vitest"
import type { SessionStack } from "./sessionStack"
import { startWithUsers, type SignedInUsers } from "./signedInUsers"
import { runSql, sqlText, type Account } from "../sections/stack"

const FAY: Account = { email: "fay.trash@e2e.test", name: "Fay Trash", password: "Fay-pass-1" }
const GUS: Account = { email: "gus.trash@e2e.test", name: "Gus Trash", password: "Gus-pass-1" }

// A busy machine renders slowly; the flows wait for what they need, not for a clock.
vi.setConfig({ testTimeout: 240_000 })
const poll = <T>(read: () => Promise<T> | T) => expect.poll(read, { timeout: 30_000, interval: 200 })

let users: SignedInUsers
let stack: SessionStack
let clients: Record<string, SupabaseClient>
let ids: Record<string, string>

const call = <T = unknown>(who: Account, rpc: string, params: Record<string, unknown> = {}) =>
  users.call<T>(who, rpc, params)
const openAs = (who: Account, path: string, context?: BrowserContext) => users.openAs(who, path, context)

/** The error message of a call that must fail. */
async function refusal(who: Account, rpc: string, params: Record<string, unknown>): Promise<string> {
  const r = await clients[who.email].rpc(rpc, params)
  return r.error?.message ?? "no error"
}

async function create(type: string, title: string): Promise<void> {
  ids[title] = await call<string>(FAY, "create_item", { p_type: type, p_title: title })
}

const visibleTo = async (who: Account, title: string) =>
  (await call<unknown[]>(who, "get_item", { p_id: ids[title] })).length > 0
const trashOf = async (who: Account) =>
  (await call<{ title: string; days_left: number }[]>(who, "list_trash")).map((r) => `${r.title}:${r.days_left}`)

beforeAll(async () => {
  users = await startWithUsers("e2e-trash-dist", [FAY, GUS])
  ;({ stack, clients, ids } = users)
  await create("project", "Garden")
  await create("note", "Seeds")
  await call(FAY, "add_belongs_to", { p_item: ids.Seeds, p_container: ids.Garden })
  await create("note", "Soup")
  await create("note", "Bulbs")
  await call(FAY, "add_belongs_to", { p_item: ids.Bulbs, p_container: ids.Garden })
  // Sharing has no procedures yet: Gus is given read access directly.
  runSql(
    stack.gateway,
    `insert into public.item_access (item_id, user_id, level) values
       (${sqlText(ids.Seeds)}, ${sqlText(ids[GUS.email])}, 'reader'),
       (${sqlText(ids.Bulbs)}, ${sqlText(ids[GUS.email])}, 'reader'),
       (${sqlText(ids.Garden)}, ${sqlText(ids[GUS.email])}, 'reader');`,
  )
}, 300_000)

afterAll(async () => {
  await users?.close()
})

/** Opens another page of the application as a link inside it would. */
async function go(page: Page, path: string) {
  await page.evaluate((p) => {
    history.pushState(null, "", p)
    dispatchEvent(new PopStateEvent("popstate"))
  }, path)
}

const card = (page: Page, type: string) => page.locator(`[data-section="${type}"]`)
const titled = (scope: Locator, title: string) => scope.locator("[data-title]", { hasText: new RegExp(`^${title}$`) })
// Inside a row the title is looked for from the row itself.
const rowTitled = (page: Page, rows: string, title: string) =>
  page.locator(rows).filter({ has: page.locator("[data-title]", { hasText: new RegExp(`^${title}$`) }) })
const trashRow = (page: Page, title: string) => rowTitled(page, "[data-trash-row]", title)
const hiddenRow = (page: Page, title: string) => rowTitled(page, "[data-hidden-row]", title)

async function moreMenu(page: Page, entry: string): Promise<void> {
  await page.getByTestId("title-editor").getByRole("button", { name: "More" }).click()
  await page.getByRole("menuitem", { name: entry }).click()
}

describe("the trash", () => {
  it("takes an item out of every section and panel, keeps it 30 days, and restores it with its links", async () => {
    const page = await openAs(FAY, `/item/${ids.Seeds}`)
    await page.getByTestId("item-title").filter({ hasText: "Seeds" }).waitFor()
    await moreMenu(page, "To trash")
    await page.getByTestId("trash-dialog").getByRole("button", { name: "To trash" }).click()
    await poll(() => new URL(page.url()).pathname).toBe("/notes")
    await titled(page.locator("[data-page]"), "Soup").first().waitFor()
    expect(await titled(page.locator("[data-page]"), "Seeds").count()).toBe(0)

    await go(page, `/item/${ids.Garden}`)
    await titled(card(page, "note"), "Bulbs").waitFor()
    expect(await titled(card(page, "note"), "Seeds").count()).toBe(0)
    expect(await visibleTo(GUS, "Seeds")).toBe(false)

    await go(page, "/trash")
    await trashRow(page, "Seeds").getByText("30 days left").waitFor()

    // Its own page says where it is instead of "not found".
    await go(page, `/item/${ids.Seeds}`)
    await page.getByText("“Seeds” is in your trash.").waitFor()

    await go(page, "/trash")
    await trashRow(page, "Seeds").getByRole("button", { name: "Restore" }).click()
    await page.getByText("Trash is empty.").waitFor()
    await go(page, `/item/${ids.Garden}`)
    await titled(card(page, "note"), "Seeds").waitFor()
    expect(
      await call<{ kind: string }[]>(FAY, "list_my_relations", { p_host: ids.Garden, p_ids: [ids.Seeds] }),
    ).toMatchObject([{ kind: "belongs_to" }])
    expect(await visibleTo(GUS, "Seeds")).toBe(true)
  })

  it("asks before deleting for good: cancelled nothing changes, confirmed it is gone for both users", async () => {
    await call(FAY, "renounce_owner", { p_scope: ids.Seeds })
    const page = await openAs(FAY, "/trash")
    const purge = trashRow(page, "Seeds").getByRole("button", { name: "Delete permanently" })

    const questions: string[] = []
    page.once("dialog", (d) => {
      questions.push(d.message())
      void d.dismiss()
    })
    await purge.click()
    await poll(() => questions).toEqual(["Delete “Seeds” permanently? This is irreversible."])
    expect(await trashOf(FAY)).toEqual(["Seeds:30"])
    expect(await trashRow(page, "Seeds").count()).toBe(1)

    page.once("dialog", (d) => void d.accept())
    await purge.click()
    await page.getByText("Trash is empty.").waitFor()
    expect(await trashOf(FAY)).toEqual([])
    expect(await visibleTo(FAY, "Seeds")).toBe(false)
    expect(await visibleTo(GUS, "Seeds")).toBe(false)
    // Nothing of it is left to come back: not even for its other reader.
    expect(await refusal(FAY, "reactivate_owner", { p_scope: ids.Seeds })).toMatch(/^NOT_IN_TRASH:/)

    const gus = await openAs(GUS, `/item/${ids.Garden}`)
    await titled(card(gus, "note"), "Bulbs").waitFor()
    expect(await titled(card(gus, "note"), "Seeds").count()).toBe(0)
    await go(gus, `/item/${ids.Seeds}`)
    await gus.getByTestId("item-not-found").waitFor()
  })

  it("refuses to restore what is no longer in the trash, or what is someone else's, and changes nothing", async () => {
    await call(FAY, "renounce_owner", { p_scope: ids.Soup })
    const page = await openAs(FAY, "/trash")
    const restore = trashRow(page, "Soup").getByRole("button", { name: "Restore" })
    await restore.waitFor()
    // Gus cannot reach Fay's trash.
    for (const rpc of ["reactivate_owner", "finalize_renounce"]) {
      expect(await refusal(GUS, rpc, { p_scope: ids.Soup })).toBe("NOT_IN_TRASH: this item is not in your trash")
    }
    expect(await trashOf(FAY)).toEqual(["Soup:30"])

    // Restored meanwhile from elsewhere: the page still offers it, the backend says why not.
    await call(FAY, "reactivate_owner", { p_scope: ids.Soup })
    await restore.click()
    await page.getByRole("alert").filter({ hasText: "NOT_IN_TRASH: this item is not in your trash" }).waitFor()
    expect(await visibleTo(FAY, "Soup")).toBe(true)
    expect(await trashOf(FAY)).toEqual([])
  })
})

describe("the hidden page", () => {
  it("lists what was hidden with its bundle and restores it", async () => {
    const page = await openAs(FAY, `/item/${ids.Garden}`)
    await page.getByTestId("item-title").filter({ hasText: "Garden" }).waitFor()
    await moreMenu(page, "Hide")
    const hide = page.getByTestId("hide-dialog").getByRole("button", { name: /^Hide \(/ })
    await poll(() => hide.textContent()).toBe("Hide (2)")
    await hide.click()
    await poll(() => new URL(page.url()).pathname).toBe("/")

    await go(page, "/hidden")
    await hiddenRow(page, "Garden")
      .getByText(/^hidden since /)
      .waitFor()
    await hiddenRow(page, "Bulbs").waitFor()
    for (const title of ["Garden", "Bulbs"]) {
      await hiddenRow(page, title).getByRole("button", { name: "Restore" }).click()
      await hiddenRow(page, title).waitFor({ state: "detached" })
    }
    await page.getByText("Nothing here yet.").waitFor()
    await go(page, "/notes")
    await titled(page.locator("[data-page]"), "Bulbs").first().waitFor()
  })
})

describe("the journal", () => {
  it("lists the user's recent changes, newest first", async () => {
    await create("note", "Letter")
    const [{ version }] = await call<{ version: number }[]>(FAY, "get_item", { p_id: ids.Letter })
    await call(FAY, "update_item", {
      p_id: ids.Letter,
      p_expected_version: version,
      p_title: "Letter to Gus",
      p_body: null,
      p_clear: null,
    })
    const page = await openAs(FAY, "/journal")
    const texts = page.locator("[data-journal-text]")
    await poll(async () => (await texts.allTextContents()).slice(0, 5)).toEqual([
      "updated «Letter to Gus»",
      "created «Letter to Gus»",
      "placed in «Bulbs»",
      "created «Bulbs»",
      "created «Soup»",
    ])
    await page
      .locator("[data-journal-entry]")
      .first()
      .getByText(/^fay\.trash@e2e\.test · /)
      .waitFor()
    await texts.first().click()
    await poll(() => new URL(page.url()).pathname).toBe(`/item/${ids.Letter}`)
  })
})
