// The session end to end: a real local backend, the client built against it,
// Debian's Chromium. The flows run in order and share the accounts they make.
import type { BrowserContext, Page, Request } from "playwright-core"
import { afterAll, beforeAll, describe, expect, it } from "vitest"
import {
  adminPassword,
  nodeClient,
  PRODUCT_SITE,
  startSessionStack,
  waitForMail,
  outbox,
  type SessionStack,
} from "./sessionStack"

const ALICE = { email: "alice@e2e.test", name: "Alice Example", password: "Alice-pass-1" }
const BOB = { email: "bob@e2e.test", name: "Bob Example", password: "Bob-pass-1" }
const ALICE_NEW_PASSWORD = "Alice-new-pass-2"

const TEST_TIMEOUT = 240_000
let stack: SessionStack
const contexts: BrowserContext[] = []

beforeAll(async () => {
  stack = await startSessionStack()
}, 300_000)

afterAll(async () => {
  for (const c of contexts) await c.close().catch(() => {})
  await stack?.close()
})

async function openPage(query = "?lang=en"): Promise<Page> {
  const context = await stack.browser.newContext({ viewport: { width: 1200, height: 800 }, colorScheme: "light" })
  contexts.push(context)
  // The machine may be busy building; the waits are for the page, not a budget.
  context.setDefaultTimeout(60_000)
  const page = await context.newPage()
  await page.goto(`${stack.web.url}/${query}`)
  return page
}

/** A value on the window: it survives everything except a page reload. */
async function setMarker(page: Page): Promise<void> {
  await page.evaluate(() => {
    ;(window as unknown as { __kvMarker?: string }).__kvMarker = "still here"
  })
}
async function marker(page: Page): Promise<string | undefined> {
  return page.evaluate(() => (window as unknown as { __kvMarker?: string }).__kvMarker)
}

const signInScreen = (page: Page) => page.getByRole("tab", { name: "Sign in" }).waitFor()
const moderationNotice = (page: Page) => page.getByRole("heading", { name: "Account under review" }).waitFor()
const application = async (page: Page) => {
  try {
    await page.getByTestId("app-frame").waitFor()
  } catch (e) {
    await page.screenshot({ path: "/tmp/kv-session-failure.png" }).catch(() => {})
    throw e
  }
}

async function signUpThroughCard(page: Page, who: { email: string; name: string; password: string }) {
  await page.getByRole("tab", { name: "Sign up" }).click()
  await page.getByLabel("Email").fill(who.email)
  await page.getByLabel("Display name").fill(who.name)
  await page.getByLabel("Password").fill(who.password)
  await page.getByRole("button", { name: "Sign up" }).click()
}

async function signInThroughCard(page: Page, email: string, password: string) {
  await page.getByRole("tab", { name: "Sign in" }).click()
  await page.getByLabel("Email").fill(email)
  await page.getByLabel("Password").fill(password)
  await page.getByLabel("Password").press("Enter")
}

async function logOut(page: Page) {
  // Inside the application the sign-out button is on the profile page.
  if (await page.getByTestId("app-frame").isVisible()) await page.getByTestId("profile-link").click()
  await page.getByRole("button", { name: "Log out" }).click()
  await signInScreen(page)
}

function localValue(page: Page, key: string) {
  return page.evaluate((k) => window.localStorage.getItem(k), key)
}

describe("signed out", () => {
  it(
    "language buttons and the lang parameter choose the language and remember it",
    async () => {
      const page = await openPage("?lang=ru")
      await page.getByRole("tab", { name: "Вход" }).waitFor()
      expect(await localValue(page, "i18n.pre")).toBe("ru")
      expect(await page.getByRole("link", { name: "Вопросы и ответы" }).getAttribute("href")).toBe(
        `${PRODUCT_SITE}/ru/faq`,
      )
      expect(await page.getByRole("link", { name: "kelvoria" }).getAttribute("href")).toBe(`${PRODUCT_SITE}/ru`)
      const weight = (name: string) =>
        page.getByRole("button", { name, exact: true }).evaluate((b) => getComputedStyle(b).fontWeight)
      expect([await weight("EN"), await weight("RU"), await weight("ES")]).toEqual(["500", "700", "500"])

      await setMarker(page)
      await page.getByRole("button", { name: "EN", exact: true }).click()
      await signInScreen(page)
      expect(await localValue(page, "i18n.pre")).toBe("en")
      expect(await page.getByRole("link", { name: "FAQ" }).getAttribute("href")).toBe(`${PRODUCT_SITE}/en/faq`)
      expect(await page.getByRole("link", { name: "Terms of use" }).getAttribute("href")).toBe(
        `${PRODUCT_SITE}/en/terms`,
      )
      expect(await page.getByRole("link", { name: "Website" }).getAttribute("href")).toBe(`${PRODUCT_SITE}/en`)
      expect(await weight("EN")).toBe("700")
      expect(await marker(page)).toBe("still here")

      // the choice outlives a reload; a parameter wins over it; an unknown one is ignored
      await page.goto(`${stack.web.url}/`)
      await signInScreen(page)
      await page.goto(`${stack.web.url}/?lang=es`)
      await page.getByRole("tab", { name: "Iniciar sesión" }).waitFor()
      await page.goto(`${stack.web.url}/?lang=xx`)
      await page.getByRole("tab", { name: "Iniciar sesión" }).waitFor()
      expect(await localValue(page, "i18n.pre")).toBe("es")
    },
    TEST_TIMEOUT,
  )
})

describe("accounts", () => {
  it(
    "sign-up signs the new account in to the moderation notice; log out returns without a reload",
    async () => {
      const page = await openPage()
      await signInScreen(page)
      await setMarker(page)
      await signUpThroughCard(page, ALICE)
      await moderationNotice(page)
      await logOut(page)
      expect(await marker(page)).toBe("still here")
    },
    TEST_TIMEOUT,
  )

  it(
    "a taken name (any letter case) sends no sign-up request",
    async () => {
      const page = await openPage()
      await signInScreen(page)
      const sent: string[] = []
      page.on("request", (r: Request) => {
        const p = new URL(r.url()).pathname
        if (r.method() === "POST" && (p === "/auth/v1/signup" || p === "/rest/v1/rpc/display_name_available"))
          sent.push(p)
      })
      await signUpThroughCard(page, { ...BOB, name: "  alice EXAMPLE " })
      await page.getByText("Name is taken — choose another.").waitFor()
      expect(sent).toEqual(["/rest/v1/rpc/display_name_available"])

      await page.getByLabel("Display name").fill(BOB.name)
      await page.getByRole("button", { name: "Sign up" }).click()
      await moderationNotice(page)
      expect(sent).toEqual([
        "/rest/v1/rpc/display_name_available",
        "/rest/v1/rpc/display_name_available",
        "/auth/v1/signup",
      ])
    },
    TEST_TIMEOUT,
  )

  it(
    "after the administrator approves the account, sign-in opens the application",
    async () => {
      const alice = nodeClient(stack.gateway)
      const signedIn = await alice.auth.signInWithPassword({ email: ALICE.email, password: ALICE.password })
      expect(signedIn.error).toBeNull()
      const aliceId = signedIn.data.user!.id

      const admin = nodeClient(stack.gateway)
      const a = await admin.auth.signInWithPassword({
        email: "admin@kelvoria.local",
        password: adminPassword(stack.gateway),
      })
      expect(a.error).toBeNull()
      const approved = await admin.rpc("set_user_approved", { p_user: aliceId, p_approved: true })
      expect(approved.error).toBeNull()

      const page = await openPage()
      await signInScreen(page)
      await signInThroughCard(page, ALICE.email, "Wrong-pass-9")
      const error = page.getByRole("alert")
      await error.waitFor()
      expect((await error.textContent())?.length).toBeGreaterThan(0)

      await signInThroughCard(page, ALICE.email, ALICE.password)
      await application(page)
      await setMarker(page)
      await logOut(page)
      expect(await marker(page)).toBe("still here")
    },
    TEST_TIMEOUT,
  )
})

describe("password recovery", () => {
  it(
    "the reset mail leads to the new-password screen, even over another account, and the new password signs in",
    async () => {
      // Bob (not approved) is signed in on this page when Alice's link is opened here.
      const page = await openPage()
      await signInScreen(page)
      await signInThroughCard(page, BOB.email, BOB.password)
      await moderationNotice(page)

      const mailsBefore = (await outbox(stack.gateway)).filter((m) => m.to === ALICE.email).length
      const request = await openPage()
      await signInScreen(request)
      await request.getByRole("button", { name: "Forgot password?" }).click()
      await request.getByRole("heading", { name: "Password recovery" }).waitFor()
      await request.getByLabel("Email").press("Enter")
      await request.getByText("Enter your email", { exact: true }).waitFor()
      await request.getByLabel("Email").fill(ALICE.email)
      await request.getByRole("button", { name: "Send" }).click()
      await request.getByText("Reset email sent — check your inbox (and Spam).").waitFor()
      // This build talks to the local backend, which keeps the mail: the notice says where.
      expect(await request.getByTestId("local-outbox").textContent()).toContain(`${stack.gateway.url}/_local/outbox`)

      const mail = await waitForMail(stack.gateway, ALICE.email, mailsBefore)
      const link = mail.links.find((l) => l.includes("type=recovery")) ?? mail.links[0]
      expect(link).toBeTruthy()
      expect(decodeURIComponent(link)).toContain(stack.web.url)

      await page.goto(link)
      await page.getByRole("heading", { name: "New password" }).waitFor()
      const save = page.getByRole("button", { name: "Save password" })
      await page.getByLabel("Password").fill("abcdefgh")
      await page
        .getByText("Required: at least 3 different character types (lowercase, uppercase, digits, symbols)")
        .waitFor()
      expect(await save.isDisabled()).toBe(true)
      await page.getByLabel("Password").fill(ALICE_NEW_PASSWORD)
      await page.getByLabel("Password").press("Enter")
      // Alice is approved: the link's session goes straight on to the application.
      await application(page)
      await logOut(page)

      await signInThroughCard(page, ALICE.email, ALICE.password)
      await page.getByRole("alert").waitFor()
      await signInThroughCard(page, ALICE.email, ALICE_NEW_PASSWORD)
      await application(page)
    },
    TEST_TIMEOUT,
  )
})

describe("preferences", () => {
  it(
    "a preference changed in one browser context is seen by another after its next read",
    async () => {
      const [a, b] = [await openPage(), await openPage()]
      for (const p of [a, b]) {
        await signInScreen(p)
        await signInThroughCard(p, ALICE.email, ALICE_NEW_PASSWORD)
        await application(p)
      }
      const background = (p: Page) => p.evaluate(() => getComputedStyle(document.body).backgroundColor)
      const LIGHT = "rgb(247, 249, 252)"
      const DARK = "rgb(15, 21, 28)"
      expect(await background(b)).toBe(LIGHT)

      // Context A writes the preference with its own session.
      const status = await a.evaluate(
        async ({ url, key }) => {
          const tokenKey = Object.keys(localStorage).find((k) => k.startsWith("sb-") && k.endsWith("-auth-token"))!
          const token = (JSON.parse(localStorage.getItem(tokenKey)!) as { access_token: string }).access_token
          const r = await fetch(`${url}/rest/v1/rpc/set_pref`, {
            method: "POST",
            headers: { apikey: key, Authorization: `Bearer ${token}`, "Content-Type": "application/json" },
            body: JSON.stringify({ p_key: "ui.mode", p_value: "dark" }),
          })
          return r.status
        },
        { url: stack.gateway.url, key: stack.gateway.key },
      )
      expect(status).toBeLessThan(300)

      // B still shows what it read before ...
      expect(await background(b)).toBe(LIGHT)
      // ... and picks the change up with its next read.
      await b.reload()
      await application(b)
      await b.waitForFunction((dark) => getComputedStyle(document.body).backgroundColor === dark, DARK)
      expect(JSON.parse((await localValue(b, "prefs.cache"))!)["ui.mode"]).toBe("dark")
    },
    TEST_TIMEOUT,
  )
})

describe("accounts sharing a window", () => {
  it(
    "the next account signed in lands on its own last page, not on the previous account's",
    async () => {
      const bob = nodeClient(stack.gateway)
      const signedIn = await bob.auth.signInWithPassword({ email: BOB.email, password: BOB.password })
      expect(signedIn.error).toBeNull()
      const bobId = signedIn.data.user!.id
      const admin = nodeClient(stack.gateway)
      await admin.auth.signInWithPassword({ email: "admin@kelvoria.local", password: adminPassword(stack.gateway) })
      expect((await admin.rpc("set_user_approved", { p_user: bobId, p_approved: true })).error).toBeNull()

      const page = await openPage()
      await signInScreen(page)
      await signInThroughCard(page, ALICE.email, ALICE_NEW_PASSWORD)
      await application(page)
      await page.locator('[data-nav-route="/journal"]').click()
      await page.waitForURL((u) => u.pathname === "/journal")
      // Alice leaves from her profile page, where the log-out button is.
      await logOut(page)

      await signInThroughCard(page, BOB.email, BOB.password)
      await application(page)
      await page.waitForFunction((k) => localStorage.getItem(k) !== null, `lastRoute:${bobId}`)
      expect(new URL(page.url()).pathname).toBe("/")
      await logOut(page)

      await signInThroughCard(page, ALICE.email, ALICE_NEW_PASSWORD)
      await application(page)
      await page.waitForURL((u) => u.pathname === "/profile")
    },
    TEST_TIMEOUT,
  )
})

describe("language", () => {
  const navLabel = (page: Page, route: string, text: string) =>
    page.waitForFunction(
      ([r, t]) => document.querySelector(`[data-nav-route="${r}"]`)?.textContent?.toLowerCase() === t,
      [route, text] as const,
    )

  it(
    "the stored language wins over one picked before sign-in, even when the cached value already equals it",
    async () => {
      const alice = nodeClient(stack.gateway)
      await alice.auth.signInWithPassword({ email: ALICE.email, password: ALICE_NEW_PASSWORD })
      expect((await alice.rpc("set_pref", { p_key: "i18n.lang", p_value: "ru" })).error).toBeNull()

      const page = await openPage()
      await signInScreen(page)
      await signInThroughCard(page, ALICE.email, ALICE_NEW_PASSWORD)
      await application(page)
      await navLabel(page, "/settings", "настройки")

      // Signed out, the window keeps Russian until English is picked; the cached preference stays "ru".
      await page.getByTestId("profile-link").click()
      await page.getByRole("button", { name: "Выйти из аккаунта" }).click()
      await page.getByRole("tab", { name: "Вход" }).waitFor()
      expect(JSON.parse((await localValue(page, "prefs.cache"))!)["i18n.lang"]).toBe("ru")
      await page.getByRole("button", { name: "EN", exact: true }).click()
      await signInScreen(page)

      await signInThroughCard(page, ALICE.email, ALICE_NEW_PASSWORD)
      await application(page)
      await navLabel(page, "/settings", "настройки")

      // The settings page shows the stored language, and the interface is in it.
      await page.locator('[data-nav-route="/settings"]').click()
      const select = page.getByRole("combobox", { name: "Язык интерфейса" })
      expect(await select.textContent()).toBe("Русский")
      await select.click()
      await page.getByRole("option", { name: "Русский" }).click()
      await navLabel(page, "/settings", "настройки")
      await page.getByRole("combobox", { name: "Язык интерфейса" }).click()
      await page.getByRole("option", { name: "English" }).click()
      await navLabel(page, "/settings", "settings")
      expect(await page.getByRole("combobox", { name: "Interface language" }).textContent()).toBe("English")
    },
    TEST_TIMEOUT,
  )
})
