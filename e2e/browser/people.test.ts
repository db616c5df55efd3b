// Profile, settings and administration end to end: a real local backend, the
// client built against it, Debian's Chromium. The flows run in order and share
// the accounts they make.
import type { BrowserContext, Page } from "playwright-core"
import type { SupabaseClient } from "@supabase/supabase-js"
import path from "node:path"
import { afterAll, beforeAll, describe, expect, it, vi } from "vitest"
import { ROOT } from "./harness"
import { adminPassword, nodeClient, startSessionStack, waitForMail, type SessionStack } from "./sessionStack"

// Each flow signs in and waits on a real backend; the machine may be busy.
vi.setConfig({ testTimeout: 240_000 })

const ADMIN_EMAIL = "admin@kelvoria.local"
const DORA = { email: "dora@e2e.test", name: "Dora Waiting", password: "Dora-pass-1" }
const DORA_NEW_EMAIL = "dora.new@e2e.test"

let stack: SessionStack
let doraId = ""
const contexts: BrowserContext[] = []

beforeAll(async () => {
  stack = await startSessionStack(path.join(ROOT, "build/e2e-people-dist"))
  const dora = nodeClient(stack.gateway)
  const up = await dora.auth.signUp({
    email: DORA.email,
    password: DORA.password,
    options: { data: { display_name: DORA.name } },
  })
  if (up.error) throw up.error
  doraId = up.data.user!.id
}, 300_000)

afterAll(async () => {
  for (const c of contexts) await c.close().catch(() => {})
  await stack?.close()
})

async function openPage(path = "/?lang=en"): Promise<Page> {
  const context = await stack.browser.newContext({ viewport: { width: 1200, height: 800 }, colorScheme: "light" })
  contexts.push(context)
  const page = await context.newPage()
  await page.goto(`${stack.web.url}${path}`)
  return page
}

async function signIn(page: Page, email: string, password: string) {
  await page.getByRole("tab", { name: "Sign in" }).click()
  await page.getByLabel("Email").fill(email)
  await page.getByLabel("Password").fill(password)
  await page.getByLabel("Password").press("Enter")
}

const application = (page: Page) => page.getByTestId("app-frame").waitFor()
const moderationNotice = (page: Page) => page.getByRole("heading", { name: "Account under review" }).waitFor()
const where = (page: Page) => new URL(page.url()).pathname

/** A supabase-js client of the test, signed in. */
async function signedInClient(email: string, password: string): Promise<SupabaseClient> {
  const client = nodeClient(stack.gateway)
  const { error } = await client.auth.signInWithPassword({ email, password })
  if (error) throw error
  return client
}

/** Opens a page of the application through the address bar's history, as a link inside it would. */
async function go(page: Page, path: string) {
  await page.evaluate((p) => {
    history.pushState(null, "", p)
    dispatchEvent(new PopStateEvent("popstate"))
  }, path)
}

describe("administration", () => {
  it("an administrator approves a waiting account, which can then enter", async () => {
    const dora = await openPage()
    await signIn(dora, DORA.email, DORA.password)
    await moderationNotice(dora)

    const admin = await openPage()
    await signIn(admin, ADMIN_EMAIL, adminPassword(stack.gateway))
    await application(admin)
    await admin.getByRole("link", { name: "Administration" }).click()
    expect(where(admin)).toBe("/admin")
    await admin.getByRole("heading", { name: "Users and consumption" }).waitFor()
    await admin.getByText(/^Total: 2 users · 0 billable · downloaded 0 in 30d$/).waitFor()

    const doraSwitch = admin.getByRole("switch", { name: DORA.name })
    const doraRow = admin.getByTestId("admin-user").filter({ has: doraSwitch })
    await doraRow.getByText("moderation").waitFor()
    expect(await doraSwitch.isChecked()).toBe(false)
    // the administrator's own switch cannot be moved
    expect(await admin.getByRole("switch", { name: "Administrator" }).isDisabled()).toBe(true)

    await doraSwitch.click()
    await expect.poll(() => doraSwitch.isChecked(), { timeout: 15_000 }).toBe(true)
    await doraRow.getByText("moderation").waitFor({ state: "detached" })

    // the waiting account reads its status again on its next start and is let in
    await dora.reload()
    await application(dora)
  })

  it("a non-administrator gets no administration entry, and the procedures refuse them", async () => {
    const dora = await openPage()
    await signIn(dora, DORA.email, DORA.password)
    await application(dora)
    await dora.getByRole("link", { name: "Settings" }).waitFor()
    expect(await dora.getByRole("link", { name: "Administration" }).count()).toBe(0)

    // the address itself still leads to the page, which reports the refusal
    await go(dora, "/admin")
    await dora.getByRole("alert").filter({ hasText: "administrators only" }).waitFor({ timeout: 30_000 })
    expect(await dora.getByTestId("admin-user").count()).toBe(0)

    const client = await signedInClient(DORA.email, DORA.password)
    const read = await client.rpc("admin_usage_stats")
    expect(read.error?.message).toMatch(/^FORBIDDEN:/)
    const approve = await client.rpc("set_user_approved", { p_user: doraId, p_approved: false })
    expect(approve.error?.message).toMatch(/^FORBIDDEN:/)
  })
})

describe("profile", () => {
  it("sender addresses: added, limited to ten, removed", async () => {
    const client = await signedInClient(DORA.email, DORA.password)
    for (let i = 1; i <= 9; i++) {
      const { error } = await client.rpc("add_inbound_address", { p_email: `sender${i}@e2e.test` })
      expect(error).toBeNull()
    }
    const page = await openPage("/profile?lang=en")
    await signIn(page, DORA.email, DORA.password)
    await application(page)
    const list = page.getByTestId("inbound-addresses")
    await expect.poll(() => list.getByTestId("inbound-address").count(), { timeout: 15_000 }).toBe(9)

    const field = list.getByRole("textbox", { name: "Add address" })
    const add = list.getByRole("button", { name: "Add" })
    await field.fill("not-an-address@example")
    expect(await add.isDisabled()).toBe(true)
    await field.fill("  tenth@e2e.test ")
    await field.press("Enter")
    await expect.poll(() => list.getByTestId("inbound-address").count(), { timeout: 15_000 }).toBe(10)
    await list.getByText("tenth@e2e.test", { exact: true }).waitFor()
    await list.getByText("Reached the limit of 10 addresses.").waitFor()
    expect(await field.isDisabled()).toBe(true)

    // the backend holds the same limit for callers that skip the form
    const over = await client.rpc("add_inbound_address", { p_email: "eleventh@e2e.test" })
    expect(over.error?.message).toMatch(/^LIMIT_REACHED:/)

    const first = list.getByTestId("inbound-address").filter({ hasText: "sender1@e2e.test" })
    await first.getByRole("button", { name: "Remove" }).click()
    await expect.poll(() => list.getByTestId("inbound-address").count(), { timeout: 15_000 }).toBe(9)
    expect(await field.isDisabled()).toBe(false)

    // an address of another account is refused with a readable message
    const admin = await signedInClient(ADMIN_EMAIL, adminPassword(stack.gateway))
    expect((await admin.rpc("add_inbound_address", { p_email: "taken@e2e.test" })).error).toBeNull()
    await field.fill("Taken@e2e.test")
    await add.click()
    await list.getByText("this address is registered by another account").waitFor()
    expect(await list.getByTestId("inbound-address").count()).toBe(9)
  })

  it("changes the sign-in e-mail through the confirmation link in the outbox", async () => {
    const page = await openPage("/profile?lang=en")
    await signIn(page, DORA.email, DORA.password)
    await application(page)
    const email = page.getByTestId("profile-email")
    const field = email.getByRole("textbox", { name: "Email" })
    await expect.poll(() => field.inputValue(), { timeout: 15_000 }).toBe(DORA.email)
    const save = email.getByRole("button", { name: "Save" })

    await field.fill(DORA.email.toUpperCase())
    expect(await save.isDisabled()).toBe(true)
    await field.fill(DORA_NEW_EMAIL)
    await save.click()
    await email.getByText("Confirmation sent to the new address — click the link to finish the change.").waitFor()

    const mail = await waitForMail(stack.gateway, DORA_NEW_EMAIL, 0)
    const link = mail.links.find((l) => l.includes("type=email_change"))
    expect(link).toBeTruthy()
    await page.goto(link!)
    await application(page)
    expect(new URL(page.url()).origin).toBe(stack.web.url)

    await go(page, "/profile")
    await expect
      .poll(() => page.getByTestId("profile-email").getByRole("textbox", { name: "Email" }).inputValue(), {
        timeout: 15_000,
      })
      .toBe(DORA_NEW_EMAIL)

    const old = await nodeClient(stack.gateway).auth.signInWithPassword({ email: DORA.email, password: DORA.password })
    expect(old.error).not.toBeNull()
    await signedInClient(DORA_NEW_EMAIL, DORA.password)
  })
})

describe("settings", () => {
  it("language and time zone take effect at once, stay on the page and are stored", async () => {
    const page = await openPage("/settings?lang=en")
    await signIn(page, DORA_NEW_EMAIL, DORA.password)
    await application(page)
    const zone = page.getByRole("combobox", { name: "Time zone" })
    await zone.waitFor()
    const before = await page.locator('[data-page="settings"]').elementHandle()
    const length = await page.evaluate(() => history.length)

    await zone.fill("Asia/Tokyo")
    await page.getByRole("option", { name: "Asia/Tokyo" }).click()
    // everything below the format gate is built anew; the address stays
    await expect.poll(() => before.evaluate((el) => el.isConnected)).toBe(false)
    expect(where(page)).toBe("/settings")
    expect(await page.evaluate(() => history.length)).toBe(length)
    await expect.poll(() => page.getByRole("combobox", { name: "Time zone" }).inputValue()).toBe("Asia/Tokyo")

    await page.getByRole("combobox", { name: "Interface language" }).click()
    await page.getByRole("option", { name: "Русский" }).click()
    await page.getByRole("heading", { name: "Язык и время" }).waitFor()
    expect(where(page)).toBe("/settings")

    // both were written to the backend: a fresh start shows them
    const client = await signedInClient(DORA_NEW_EMAIL, DORA.password)
    await expect
      .poll(async () => {
        const { data } = await client.from("user_prefs").select("key,value")
        return Object.fromEntries((data ?? []).map((r: { key: string; value: unknown }) => [r.key, r.value]))
      })
      .toMatchObject({ "time.zone": "Asia/Tokyo", "i18n.lang": "ru" })
    await page.reload()
    await page.getByRole("combobox", { name: "Часовой пояс" }).waitFor()
    expect(await page.getByRole("combobox", { name: "Часовой пояс" }).inputValue()).toBe("Asia/Tokyo")
  })
})
