// Sharing end to end with three users: a project and its note offered,
// previewed, accepted, raised, revoked; co-ownership that outlives the giver's
// trash; refusals of bad offers and answers. A real local backend, the client
// built against it, Debian's Chromium.
import type { Page } from "playwright-core"
import { afterAll, beforeAll, describe, expect, it, vi } from "vitest"
import { startWithUsers, type SignedInUsers } from "./signedInUsers"
import type { Account } from "../sections/stack"

const ANN: Account = { email: "ann.share@e2e.test", name: "Ann Sharer", password: "Ann-pass-1" }
const BOB: Account = { email: "bob.share@e2e.test", name: "Bob Reader", password: "Bob-pass-1" }
const CAT: Account = { email: "cat.share@e2e.test", name: "Cat Coowner", password: "Cat-pass-1" }

vi.setConfig({ testTimeout: 300_000 })
const poll = <T>(read: () => Promise<T> | T) => expect.poll(read, { timeout: 30_000, interval: 200 })

let users: SignedInUsers
const ids: Record<string, string> = {}

beforeAll(async () => {
  users = await startWithUsers("e2e-sharing-dist", [ANN, BOB, CAT])
  ids.project = await users.call<string>(ANN, "create_item", { p_type: "project", p_title: "Trip plan", p_body: null })
  ids.note = await users.call<string>(ANN, "create_item", {
    p_type: "note",
    p_title: "Packing",
    p_body: "<p>Tent and stove</p>",
  })
  await users.call(ANN, "add_belongs_to", { p_item: ids.note, p_container: ids.project })
  ids.budget = await users.call<string>(ANN, "create_item", { p_type: "note", p_title: "Budget", p_body: null })
}, 600_000)

afterAll(async () => {
  await users?.close()
})

const reads = async (who: Account, id: string) =>
  (await users.call<unknown[]>(who, "get_item", { p_id: id })).length === 1
const granteesOf = async (id: string) =>
  (await users.call<{ display_name: string; level: string; state: string }[]>(ANN, "grantees_of", { p_item: id })).map(
    (g) => `${g.display_name}:${g.level}:${g.state}`,
  )

/** Offers the page's item through its access panel: recipient found by name, level, apply. */
async function shareFromPage(page: Page, search: string, name: string, level: string, count: number) {
  await page.getByTestId("access-share").click()
  await page.getByTestId("share-user-search").fill(search)
  await page.locator(`[data-share-user="${name}"]`).click()
  await page.getByTestId("share-recipient").waitFor()
  if (level !== "reader") {
    await page.getByTestId("share-level").locator("..").getByRole("combobox").click()
    await page.locator(`[data-level="${level}"]`).click()
    if (level === "owner") await page.getByRole("button", { name: "I agree" }).click()
  }
  const apply = page.getByTestId("share-apply")
  await poll(() => apply.textContent()).toBe(`Share (${count})`)
  await apply.click()
  await page.getByTestId("share-apply").waitFor({ state: "detached" })
}

async function acceptOnPreview(page: Page, id: string, level: string) {
  await page.goto(`${users.stack.web.url}/preview/${id}`)
  await poll(() => page.getByTestId("offer-level").textContent()).toBe(level)
  await page.getByTestId("offer-accept").click()
  await poll(() => new URL(page.url()).pathname).toBe(`/item/${id}`)
}

const editButton = (page: Page) => page.getByTestId("title-editor").getByRole("button", { name: "Edit", exact: true })

describe("sharing", () => {
  it("offers a project with its note, raises the reader to editor and takes it all back", async () => {
    const ann = await users.openAs(ANN, `/item/${ids.project}`)
    await shareFromPage(ann, "bob", BOB.name, "reader", 2)
    await poll(() => granteesOf(ids.project)).toEqual([`${BOB.name}:reader:pending`])
    await ann.locator(`[data-access-row="${BOB.name}"]`).getByText("pending").waitFor()

    // Bob finds the offer on top of his projects (the pending filter starts on), with its preview behind it.
    const bob = await users.openAs(BOB, "/projects")
    await bob.locator('[data-pending-offer="Trip plan"]').click()
    await poll(() => new URL(bob.url()).pathname).toBe(`/preview/${ids.project}`)
    await bob.getByTestId("offer-box").getByText(`${ANN.name} offers access:`).waitFor()
    await acceptOnPreview(bob, ids.project, "read")
    expect(await reads(BOB, ids.note)).toBe(true)

    // A reader sees the note with its editing locked, and the backend refuses the write.
    await bob.goto(`${users.stack.web.url}/item/${ids.note}`)
    await bob.getByTestId("note-editor").waitFor()
    await poll(() => editButton(bob).isDisabled()).toBe(true)
    await expect(
      users.call(BOB, "update_item", { p_id: ids.note, p_expected_version: null, p_title: "Mine", p_body: null }),
    ).rejects.toThrow(/FORBIDDEN/)
    await expect(
      users.call(BOB, "share_apply", { p_target: users.ids[CAT.email], p_level: "reader", p_items: [ids.note] }),
    ).resolves.toEqual([{ item_id: ids.note, ok: false, err: expect.stringMatching(/^NOT_OWNER/) }])

    // Raised to editor: the reader rows are no longer in the way of the new level.
    await ann.reload()
    await shareFromPage(ann, "bob", BOB.name, "editor", 2)
    await acceptOnPreview(bob, ids.project, "edit")
    await bob.goto(`${users.stack.web.url}/item/${ids.note}`)
    await poll(() => editButton(bob).isDisabled()).toBe(false)
    await users.call(BOB, "update_item", {
      p_id: ids.note,
      p_expected_version: null,
      p_title: "Packing list",
      p_body: null,
    })

    // Revoking from the project takes back the note that went along with it.
    await ann.reload()
    await ann.locator(`[data-access-row="${BOB.name}"]`).getByTestId("access-revoke").click()
    await ann.locator(`[data-access-row="${BOB.name}"]`).waitFor({ state: "detached" })
    await bob.reload()
    await bob.getByTestId("item-not-found").waitFor()
    expect([await reads(BOB, ids.project), await reads(BOB, ids.note)]).toEqual([false, false])
    await ann.context().close()
    await bob.context().close()
  })

  it("hands over co-ownership that stays with the co-owner when the giver trashes the item", async () => {
    const ann = await users.openAs(ANN, `/item/${ids.budget}`)
    await shareFromPage(ann, "cat", CAT.name, "owner", 1)
    const cat = await users.openAs(CAT, `/preview/${ids.budget}`)
    await cat.getByTestId("offer-box").getByText(`${ANN.name} offers access:`).waitFor()
    await cat.getByTestId("offer-accept").click()
    await poll(() => new URL(cat.url()).pathname).toBe(`/item/${ids.budget}`)
    await poll(async () =>
      (await users.call<{ name: string }[]>(ANN, "item_owners", { p_ids: [ids.budget] })).map((o) => o.name).sort(),
    ).toEqual([ANN.name, CAT.name])

    await users.call(ANN, "renounce_owner", { p_scope: ids.budget })
    expect([await reads(ANN, ids.budget), await reads(CAT, ids.budget)]).toEqual([false, true])
    await cat.reload()
    await cat.locator('[data-section="access"]').getByText(CAT.name).waitFor()
    await poll(() => editButton(cat).isDisabled()).toBe(false)
    await ann.context().close()
    await cat.context().close()
  })

  it("finds users by name and links a contact card to an account", async () => {
    const bob = await users.openAs(BOB, "/users")
    await bob.getByTestId("users-search").fill("Ann")
    await bob.locator(`[data-user-row="${ANN.name}"]`).click()
    await poll(() => bob.getByTestId("user-name").textContent()).toBe(ANN.name)
    await bob.context().close()

    const card = await users.call<string>(ANN, "create_contact", {
      p_title: "Cat from the club",
      p_emails: ["cat@club.test"],
      p_phones: [],
      p_birthday: null,
      p_company: null,
      p_position: null,
    })
    const ann = await users.openAs(ANN, `/item/${card}`)
    await ann.getByTestId("contact-details").getByText("cat@club.test").waitFor()
    await ann.getByTestId("linked-account-choose").click()
    await ann.getByTestId("account-link-search").fill("cat")
    await ann.locator(`[data-link-user="${CAT.name}"]`).click()
    await poll(() => ann.getByTestId("linked-account-chip").textContent()).toBe(CAT.name)
    const person = await users.call<{ linked_user_id: string }[]>(ANN, "get_person", { p_cd: card })
    expect(person[0].linked_user_id).toBe(users.ids[CAT.email])
    // The user's page lists the card linked to that account.
    await ann.getByTestId("linked-account-chip").click()
    await ann.getByTestId("user-cards").locator('[data-card-row="Cat from the club"]').waitFor()
    await ann.context().close()
  })

  it("refuses bad offers and answers with a clear message and changes nothing", async () => {
    const note = await users.call<string>(ANN, "create_item", { p_type: "note", p_title: "Diary", p_body: null })
    const bobId = users.ids[BOB.email]
    const cases: [Account, string, Record<string, unknown>, RegExp][] = [
      [ANN, "share_apply", { p_target: users.ids[ANN.email], p_level: "reader", p_items: [note] }, /yourself/],
      [ANN, "share_apply", { p_target: crypto.randomUUID(), p_level: "reader", p_items: [note] }, /NOT_FOUND/],
      [ANN, "share_apply", { p_target: bobId, p_level: "admin", p_items: [note] }, /INVALID_LEVEL/],
      [CAT, "accept_offer", { p_scope: note, p_level: "reader" }, /NO_OFFER/],
    ]
    for (const [who, rpc, params, message] of cases) {
      await expect(users.call(who, rpc, params)).rejects.toThrow(message)
    }
    await users.call(ANN, "share_apply", { p_target: bobId, p_level: "reader", p_items: [note] })
    // Someone else's offer is no offer of Cat's.
    await expect(users.call(CAT, "accept_offer", { p_scope: note, p_level: "reader" })).rejects.toThrow(/NO_OFFER/)
    await users.call(BOB, "accept_offer", { p_scope: note, p_level: "reader" })
    await expect(users.call(BOB, "accept_offer", { p_scope: note, p_level: "reader" })).rejects.toThrow(/NO_OFFER/)
    expect(await granteesOf(note)).toEqual([`${BOB.name}:reader:granted`])
  })
})
