// Comments and chats end to end, three users in their own browser windows on
// one local backend: comments arrive live in the others' open threads, with
// references, links and deletion traces; direct and group chats; unread
// badges; a user who lost access hears nothing more; markup stays text and an
// over-long message is refused.
import type { Locator, Page } from "playwright-core"
import { afterAll, beforeAll, describe, expect, it, vi } from "vitest"
import { startWithUsers, type SignedInUsers } from "./signedInUsers"
import type { Account } from "../sections/stack"

const ANN: Account = { email: "ann.chats@e2e.test", name: "Ann Owner", password: "Ann-pass-1" }
const BOB: Account = { email: "bob.chats@e2e.test", name: "Bob Writer", password: "Bob-pass-1" }
const CAT: Account = { email: "cat.chats@e2e.test", name: "Cat Reader", password: "Cat-pass-1" }

vi.setConfig({ testTimeout: 300_000 })
const poll = <T>(read: () => Promise<T> | T) => expect.poll(read, { timeout: 30_000, interval: 100 })

let users: SignedInUsers
let note: string
let seeds: string

async function share(owner: Account, item: string, to: Account[]) {
  for (const who of to) {
    await users.call(owner, "share_apply", { p_target: users.ids[who.email], p_level: "commenter", p_items: [item] })
    await users.call(who, "accept_offer", { p_scope: item, p_level: "commenter" })
  }
}

beforeAll(async () => {
  users = await startWithUsers("e2e-chats-dist", [ANN, BOB, CAT])
  note = await users.call<string>(ANN, "create_item", { p_type: "note", p_title: "Garden plan", p_body: null })
  seeds = await users.call<string>(ANN, "create_item", { p_type: "note", p_title: "Seed catalogue", p_body: null })
  await share(ANN, note, [BOB, CAT])
  await share(ANN, seeds, [BOB])
}, 600_000)

afterAll(async () => {
  await users?.close()
})

const thread = (page: Page, anchor: string) => page.locator(`[data-thread="${anchor}"]`)
const message = (page: Page, anchor: string, text: string): Locator =>
  thread(page, anchor).locator("[data-message]", { hasText: text })

// As a person writes: the next message only once the previous send is done
// (Enter does nothing while one runs), and done means the field was cleared.
const composer = (page: Page, anchor: string) => thread(page, anchor).locator('[data-composer][aria-busy="false"]')
const field = (page: Page, anchor: string) => composer(page, anchor).getByRole("textbox", { name: /^Write a/ })

async function send(page: Page, anchor: string, text: string) {
  await field(page, anchor).fill(text)
  await field(page, anchor).press("Enter")
}

async function sent(page: Page, anchor: string) {
  await expect.poll(() => field(page, anchor).inputValue(), { timeout: 30_000 }).toBe("")
}

async function write(page: Page, anchor: string, text: string) {
  await send(page, anchor, text)
  await sent(page, anchor)
}

const badge = (page: Page) => page.locator('[data-nav-route="/chats"] [data-badge-count]').first()

describe("comments and chats", () => {
  it("comments arrive live with references, links and deletion traces; lost access hears nothing more", async () => {
    const ann = await users.openAs(ANN, `/item/${note}`)
    const bob = await users.openAs(BOB, `/item/${note}`)
    const cat = await users.openAs(CAT, `/item/${note}`)

    // An empty thread is a chip; pressing it opens the thread with its composer.
    await ann.locator('[data-empty-chip="message"]').click()
    const markup = 'Water the roses <img src=x onerror="window.__hit=1"><script>window.__hit=2</script>'
    const posted = Date.now()
    await send(ann, note, markup)
    await message(bob, note, "Water the roses").waitFor()
    console.log(`comment shown in the other user's open thread ${Date.now() - posted} ms after Enter`)
    await sent(ann, note)
    await expect(message(bob, note, "Water the roses").locator("[data-message-body]").textContent()).resolves.toBe(
      markup,
    )
    expect(await bob.evaluate(() => (window as unknown as { __hit?: number }).__hit)).toBeUndefined()
    await message(cat, note, "Water the roses").waitFor()

    // Bob answers with a reference to another note he was given, and a link.
    await thread(bob, note).getByRole("button", { name: "Reference an object" }).click()
    const dialog = bob.getByTestId("ref-dialog")
    await dialog.getByRole("textbox").fill("Seed catalogue")
    await dialog.getByText("Seed catalogue").click()
    await write(bob, note, "Ordered from www.example.com/seeds.")
    const reply = message(ann, note, "Ordered from")
    await reply.locator(`[data-ref="${seeds}"]`).waitFor()
    await expect(reply.getByRole("link", { name: "www.example.com/seeds" }).getAttribute("href")).resolves.toBe(
      "https://www.example.com/seeds",
    )

    // Ann, the owner, deletes Bob's reply: the trace shows for both.
    await reply.getByRole("button", { name: "Delete" }).click()
    await ann.getByTestId("delete-message-dialog").getByRole("button", { name: "Delete" }).click()
    for (const page of [ann, bob]) {
      await thread(page, note).locator("[data-deleted] [data-trace]", { hasText: "deleted · Ann Owner" }).waitFor()
    }
    expect(await message(bob, note, "Ordered from").count()).toBe(0)
    // Bob may delete only his own: Ann's message offers him no button.
    expect(await message(bob, note, "Water the roses").getByRole("button", { name: "Delete" }).count()).toBe(0)

    // Cat loses access; what follows reaches Bob and not her open page.
    await users.call(ANN, "revoke_access", { p_target: users.ids[CAT.email], p_scope: note })
    await write(ann, note, "Only for those still here")
    await message(bob, note, "Only for those still here").waitFor()
    await cat.waitForTimeout(1500)
    expect(await message(cat, note, "Only for those still here").count()).toBe(0)

    // 100,000 characters are refused, the text stays for the writer.
    const long = thread(ann, note).getByRole("textbox", { name: /^Write a/ })
    await long.fill("x".repeat(100_000))
    await thread(ann, note).getByRole("button", { name: "Send" }).click()
    await thread(ann, note)
      .getByText(/MESSAGE_TOO_LONG/)
      .waitFor()
    expect((await long.inputValue()).length).toBe(100_000)
    for (const p of [ann, bob, cat]) await p.close()
  })

  it("a direct chat between two and a group chat of three; unread badges rise and fall", async () => {
    const direct = await users.call<string>(ANN, "create_chat", { p_kind: "direct", p_other: users.ids[BOB.email] })
    const ann = await users.openAs(ANN, `/item/${direct}`)
    const header = ann.locator("[data-chat-header]")
    await header.getByRole("heading", { name: "Bob Writer" }).waitFor()
    await header.locator('[data-chat-status="pending"]').waitFor()

    await users.call(BOB, "accept_ownership", { p_scope: direct })
    await ann.reload()
    await ann.locator('[data-chat-header] [data-chat-status="accepted"]').waitFor()

    const bob = await users.openAs(BOB, "/chats")
    expect(await badge(bob).count()).toBe(0)
    await write(ann, direct, "Lunch at noon?")
    await write(ann, direct, "Or one?")
    await message(ann, direct, "Or one?").waitFor()
    await bob.reload()
    await poll(() => badge(bob).textContent()).toBe("2")
    await bob.locator(`[data-row="${direct}"] [data-unread="2"]`).waitFor()
    await bob.goto(`${users.stack.web.url}/item/${direct}`)
    await message(bob, direct, "Or one?").waitFor()
    await poll(() => badge(bob).count()).toBe(0)
    // Bob's bubble is his own, on the right; Ann's are not.
    await write(bob, direct, "Noon it is")
    await thread(ann, direct).locator("[data-message][data-mine]", { hasText: "Lunch at noon?" }).waitFor()
    await thread(bob, direct).locator("[data-message][data-mine]", { hasText: "Noon it is" }).waitFor()
    // What arrives in a chat open on screen is read there and then.
    await write(ann, direct, "See you there")
    await message(bob, direct, "See you there").waitFor()
    const unread = async () =>
      (await users.call<{ id: string; unread: number }[]>(BOB, "list_my_chats", { p_host: null, p_show_all: false }))
        .filter((c) => c.id === direct)
        .map((c) => Number(c.unread))
    await poll(unread).toEqual([0])

    // A group chat grows by sharing; each bubble of another carries its author.
    const group = await users.call<string>(ANN, "create_chat", { p_kind: "group", p_title: "Garden trio" })
    await share(ANN, group, [BOB, CAT])
    const cat = await users.openAs(CAT, `/item/${group}`)
    await ann.goto(`${users.stack.web.url}/item/${group}`)
    await bob.goto(`${users.stack.web.url}/item/${group}`)
    await ann.locator("[data-chat-header]").getByRole("heading", { name: "Garden trio" }).waitFor()
    await thread(bob, group).getByText("No messages yet.").waitFor()
    await write(cat, group, "Hello both")
    for (const page of [ann, bob]) await message(page, group, "Hello both").getByText("Cat Reader").waitFor()
    for (const p of [ann, bob, cat]) await p.close()
  })
})
