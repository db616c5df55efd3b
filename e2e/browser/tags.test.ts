// Tags end to end: items of three types tagged from their pages, the tag
// renamed and deleted on its own page. A real local backend, the client built
// against it, Debian's Chromium.
import type { Page } from "playwright-core"
import { afterAll, beforeAll, describe, expect, it, vi } from "vitest"
import { startWithUsers, type SignedInUsers } from "./signedInUsers"
import type { Account } from "../sections/stack"

const TIA: Account = { email: "tia.tags@e2e.test", name: "Tia Tags", password: "Tia-pass-1" }

vi.setConfig({ testTimeout: 240_000 })
const poll = <T>(read: () => Promise<T> | T) => expect.poll(read, { timeout: 30_000, interval: 200 })

let users: SignedInUsers
const items: Record<string, string> = {}

beforeAll(async () => {
  users = await startWithUsers("e2e-tags-dist", [TIA])
  for (const [type, title] of [
    ["note", "Packing notes"],
    ["list", "Packing list"],
    ["project", "Summer trip"],
  ]) {
    items[type] = await users.call<string>(TIA, "create_item", { p_type: type, p_title: title, p_body: null })
  }
}, 600_000)

afterAll(async () => {
  await users?.close()
})

const tagsOf = async (item: string) =>
  (await users.call<{ name: string }[]>(TIA, "item_tags_of", { p_item: item })).map((r) => r.name).sort()

async function tagFromPage(page: Page, name: string) {
  const panel = page.getByTestId("item-tags")
  const field = panel.getByRole("combobox", { name: "Tag" })
  await field.fill(name)
  await field.press("Enter")
  await panel.locator(`[data-tag="${name}"]`).waitFor()
}

describe("tags", () => {
  it("tags three types from their pages, renames the tag and deletes it", async () => {
    const page = await users.openAs(TIA, `/item/${items.note}`)
    await tagFromPage(page, "holiday")
    for (const type of ["list", "project"]) {
      await page.goto(`${users.stack.web.url}/item/${items[type]}`)
      await tagFromPage(page, "holiday")
    }
    for (const id of Object.values(items)) await poll(() => tagsOf(id)).toEqual(["holiday"])

    // The chip leads to the tag's page, which counts one item of each type.
    await page.getByTestId("item-tags").locator('[data-tag="holiday"]').click()
    const header = page.getByTestId("tag-header")
    await header.getByRole("heading", { name: "holiday" }).waitFor()
    await poll(() => page.getByTestId("tag-counts").locator("[data-type]").count()).toBe(3)
    // Below, the panels list the tagged items themselves.
    await page.getByTestId("item-panels").getByText("Packing notes").waitFor()

    await header.getByRole("button", { name: "Edit" }).click()
    const field = header.getByRole("textbox", { name: "Tag" })
    await field.fill("vacation")
    await field.press("Enter")
    await header.getByRole("button", { name: "Done" }).click()
    await header.getByRole("heading", { name: "vacation" }).waitFor()
    for (const id of Object.values(items)) await poll(() => tagsOf(id)).toEqual(["vacation"])

    await header.getByRole("button", { name: "Delete tag" }).click()
    await page.getByTestId("delete-tag-dialog").getByRole("button", { name: "Delete" }).click()
    await poll(() => new URL(page.url()).pathname).toBe("/tags")
    for (const id of Object.values(items)) await poll(() => tagsOf(id)).toEqual([])
  })

  it("makes a tag with a colour in the tags section's dialog", async () => {
    const page = await users.openAs(TIA, "/tags")
    await page.getByRole("button", { name: "Add tag" }).first().click()
    const dialog = page.getByRole("dialog")
    await dialog.getByPlaceholder("Select or create a tag").fill("garden")
    await dialog.getByRole("button", { name: "#42a5f5" }).click()
    await dialog.getByRole("button", { name: "Add", exact: true }).click()
    await dialog.waitFor({ state: "detached" })
    await poll(async () =>
      (await users.call<{ name: string; color: string | null }[]>(TIA, "list_tags")).map((t) => [t.name, t.color]),
    ).toContainEqual(["garden", "#42a5f5"])
  })
})
