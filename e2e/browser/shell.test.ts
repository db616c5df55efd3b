// The application shell end to end: a real local backend, the client built
// against it, Debian's Chromium. One approved account signs in once; every
// test opens fresh tabs with that account's stored session.
import type { BrowserContext, BrowserContextOptions, Page } from "playwright-core"
import { afterAll, beforeAll, describe, expect, it, vi } from "vitest"
import { adminPassword, nodeClient, startSessionStack, type SessionStack } from "./sessionStack"

const CAROL = { email: "carol@e2e.test", name: "Carol Shell", password: "Carol-pass-1" }

vi.setConfig({ testTimeout: 240_000 })

let stack: SessionStack
let signedIn: Awaited<ReturnType<BrowserContext["storageState"]>>
let userId = ""
const contexts: BrowserContext[] = []

beforeAll(async () => {
  stack = await startSessionStack()
  const carol = nodeClient(stack.gateway)
  const up = await carol.auth.signUp({
    email: CAROL.email,
    password: CAROL.password,
    options: { data: { display_name: CAROL.name } },
  })
  if (up.error) throw up.error
  userId = up.data.user!.id
  const admin = nodeClient(stack.gateway)
  const a = await admin.auth.signInWithPassword({
    email: "admin@kelvoria.local",
    password: adminPassword(stack.gateway),
  })
  if (a.error) throw a.error
  const approved = await admin.rpc("set_user_approved", { p_user: userId, p_approved: true })
  if (approved.error) throw approved.error

  // Sign in once through the card; later contexts start from its storage.
  const context = await newContext()
  const page = await context.newPage()
  await page.goto(`${stack.web.url}/?lang=en`)
  await page.getByRole("tab", { name: "Sign in" }).click()
  await page.getByLabel("Email").fill(CAROL.email)
  await page.getByLabel("Password").fill(CAROL.password)
  await page.getByLabel("Password").press("Enter")
  await page.getByTestId("app-frame").waitFor()
  signedIn = await context.storageState()
  await context.close()
}, 300_000)

afterAll(async () => {
  for (const c of contexts) await c.close().catch(() => {})
  await stack?.close()
})

async function newContext(options: BrowserContextOptions = {}): Promise<BrowserContext> {
  const context = await stack.browser.newContext({
    viewport: { width: 1200, height: 800 },
    colorScheme: "light",
    ...(signedIn ? { storageState: signedIn } : {}),
    ...options,
  })
  // The length of the tab's history as the document starts, before any client code.
  await context.addInitScript(() => {
    ;(window as unknown as { __kvStartLength?: number }).__kvStartLength = history.length
  })
  // A busy machine renders slowly; waits are for states, so a long limit costs nothing when all is well.
  context.setDefaultTimeout(90_000)
  contexts.push(context)
  return context
}

/** A new tab (history of its own) opened straight at path, signed in. */
async function openTab(path: string, options: BrowserContextOptions = {}): Promise<Page> {
  const context = await newContext(options)
  const page = await context.newPage()
  await page.goto(`${stack.web.url}${path}`)
  await page.getByTestId("app-frame").waitFor()
  return page
}

const where = (page: Page) => {
  const u = new URL(page.url())
  return u.pathname + u.search
}
const historyLength = (page: Page) => page.evaluate(() => history.length)
/** Entries the client added to the tab's history since the document started. */
const addedEntries = (page: Page) =>
  page.evaluate(() => history.length - (window as unknown as { __kvStartLength: number }).__kvStartLength)
const lastRoute = (page: Page) => page.evaluate((k) => localStorage.getItem(k), `lastRoute:${userId}`)

describe("addresses", () => {
  it("home returns to the last address, query included, without an extra history entry; a deep link stays", async () => {
    const item = await openTab("/item/00000000-0000-0000-0000-000000000001?tab=files")
    await item.waitForFunction((k) => localStorage.getItem(k)?.startsWith("/item/"), `lastRoute:${userId}`)
    const context = item.context()

    const home = await context.newPage()
    await home.goto(`${stack.web.url}/`)
    await home.waitForURL(/\/item\//)
    expect(where(home)).toBe("/item/00000000-0000-0000-0000-000000000001?tab=files")
    expect(await addedEntries(home)).toBe(0)

    // The other tabs share the storage and may write their own route meanwhile.
    await home.close()
    await item.close()
    const notes = await context.newPage()
    await notes.goto(`${stack.web.url}/notes`)
    await notes.getByTestId("app-frame").waitFor()
    await notes.waitForFunction((k) => localStorage.getItem(k) === "/notes", `lastRoute:${userId}`)
    expect(where(notes)).toBe("/notes")
    expect(await addedEntries(notes)).toBe(0)
  })

  it("the boot page's own address counts as home: it returns to the last address and keeps it", async () => {
    const notes = await openTab("/notes")
    await notes.waitForFunction((k) => localStorage.getItem(k) === "/notes", `lastRoute:${userId}`)
    const context = notes.context()
    await notes.close()
    const boot = await context.newPage()
    await boot.goto(`${stack.web.url}/index.html`)
    await boot.waitForURL((u) => u.pathname === "/notes")
    await boot.getByTestId("app-frame").waitFor()
    expect(await lastRoute(boot)).toBe("/notes")
  })

  it("an item address that names no item shows the not-found text", async () => {
    const page = await openTab("/item/abc")
    expect(await page.getByTestId("item-not-found").textContent()).toBe("Object not found or unavailable.")
    expect(await page.getByText(/uuid/i).count()).toBe(0)
  })

  const replaced: [string, string][] = [
    ["/archive", "/hidden"],
    ["/no/such/page", "/"],
  ]
  it.each(replaced)("%s ends on %s with no extra history entry", async (from, to) => {
    const page = await openTab(from)
    await page.waitForURL((u) => u.pathname === to)
    expect(await addedEntries(page)).toBe(0)
    await page.waitForFunction(([k, v]) => localStorage.getItem(k) === v, [`lastRoute:${userId}`, to])
    expect(await lastRoute(page)).toBe(to)
  })

  it("in-app navigation is remembered; the selected entry follows the path", async () => {
    const page = await openTab("/tasks")
    await page.locator('[data-nav-route="/journal"]').click()
    await page.waitForURL((u) => u.pathname === "/journal")
    await page.waitForFunction(
      () => document.querySelector('[aria-current="page"]')?.getAttribute("data-nav-route") === "/journal",
    )
    expect(await page.locator('[aria-current="page"]').count()).toBe(1)
    expect(await page.getByTestId("breadcrumbs").textContent()).toBe("/Journal")
    await page.waitForFunction((k) => localStorage.getItem(k) === "/journal", `lastRoute:${userId}`)
  })
})

describe("layouts", () => {
  const isPhone = (page: Page) => page.evaluate(() => matchMedia("(max-width: 599.95px) and (pointer: coarse)").matches)

  it("a 500 px touch screen gets the bottom bar and the sections sheet, which back closes", async () => {
    const page = await openTab("/notes", { viewport: { width: 500, height: 900 }, hasTouch: true, isMobile: true })
    expect(await isPhone(page)).toBe(true)
    await page.getByTestId("bottom-bar").waitFor()
    expect(await page.getByTestId("nav-drawer").count()).toBe(0)
    expect(await page.getByRole("button", { name: "Menu" }).count()).toBe(0)

    await page.getByTestId("bottom-bar").getByRole("button", { name: "Sections" }).tap()
    const sheet = page.getByTestId("sections-sheet")
    await sheet.waitFor()
    await page.evaluate(() => history.back())
    await sheet.waitFor({ state: "detached" })
    expect(where(page)).toBe("/notes")

    await page.getByTestId("bottom-bar").getByRole("button", { name: "Sections" }).tap()
    await sheet.locator('[data-nav-route="/places"]').tap()
    await page.waitForURL((u) => u.pathname === "/places")
    await sheet.waitFor({ state: "detached" })
    // the sheet's own history entry went with it: back returns to the notes
    await page.evaluate(() => history.back())
    await page.waitForURL((u) => u.pathname === "/notes")

    const bottomPadding = await page
      .getByTestId("app-frame")
      .evaluate((main) => getComputedStyle(main.lastElementChild as Element).paddingBottom)
    expect(bottomPadding).toBe("68px")
  })

  const wide: [string, BrowserContextOptions][] = [
    ["a wide screen with a mouse", { viewport: { width: 1200, height: 800 } }],
    ["a narrow window with a mouse", { viewport: { width: 500, height: 800 } }],
  ]
  it.each(wide)("%s gets the drawer", async (_name, options) => {
    const page = await openTab("/notes", options)
    expect(await isPhone(page)).toBe(false)
    await page.getByTestId("nav-drawer").waitFor()
    expect(await page.getByTestId("bottom-bar").count()).toBe(0)
  })

  it("the menu button narrows the drawer, and the choice outlives a reload", async () => {
    const page = await openTab("/notes")
    const drawer = page.getByTestId("nav-drawer")
    const width = () =>
      drawer.evaluate((d) =>
        Math.round((d.querySelector(".MuiDrawer-paper") as HTMLElement).getBoundingClientRect().width),
      )
    await page.waitForFunction(
      () => document.querySelector('[data-testid="nav-drawer"]')?.getAttribute("data-wide") === "true",
    )
    await page.getByRole("button", { name: "Menu" }).click()
    await page.waitForFunction(
      () => document.querySelector('[data-testid="nav-drawer"]')?.getAttribute("data-wide") === "false",
    )
    await page.waitForTimeout(400)
    expect(await width()).toBe(48)
    await page.reload()
    await page.getByTestId("app-frame").waitFor()
    expect(await drawer.getAttribute("data-wide")).toBe("false")
    await page.getByRole("button", { name: "Menu" }).click()
    await page.waitForFunction(
      () => document.querySelector('[data-testid="nav-drawer"]')?.getAttribute("data-wide") === "true",
    )
    await page.waitForTimeout(400)
    expect(await width()).toBe(168)
  })
})

describe("format changes", () => {
  it("changing the time zone remounts the application and stays on the page", async () => {
    const page = await openTab("/settings")
    await page.getByLabel("Time zone").waitFor()
    await page.evaluate(() => {
      ;(window as unknown as { __kvMarker?: string }).__kvMarker = "same document"
      ;(document.querySelector('[data-testid="app-frame"]') as HTMLElement).dataset.before = "yes"
    })
    const length = await historyLength(page)

    await page.getByLabel("Time zone").fill("Asia/Tokyo")
    await page.getByRole("option", { name: "Asia/Tokyo" }).click()

    // everything below the format gate is new; the document and the address are not
    await page.waitForFunction(() => {
      const frame = document.querySelector<HTMLElement>('[data-testid="app-frame"]')
      return frame !== null && frame.dataset.before === undefined
    })
    expect(await page.evaluate(() => (window as unknown as { __kvMarker?: string }).__kvMarker)).toBe("same document")
    expect(where(page)).toBe("/settings")
    expect(await historyLength(page)).toBe(length)
    await page.getByLabel("Time zone").waitFor()
  })
})
