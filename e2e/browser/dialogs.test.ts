// "Back" against real browser history: a fixture page built from the real
// dialog wrapper, picture viewer and unsaved-changes guard.
import { spawnSync } from "node:child_process"
import path from "node:path"
import type { Browser, BrowserContext, Page } from "playwright-core"
import { afterAll, afterEach, beforeAll, describe, expect, it } from "vitest"
import { launchChromium, ROOT, startStaticHost, type StaticHost } from "./harness"

const FIXTURE_OUT = path.join(ROOT, "build/e2e-fixtures/dialogs")

let host: StaticHost
let browser: Browser
let context: BrowserContext | undefined

beforeAll(async () => {
  const r = spawnSync("npx", ["vite", "build", "-c", "e2e/browser/fixtures/dialogs/vite.config.ts"], {
    cwd: ROOT,
    encoding: "utf8",
  })
  if (r.status !== 0) throw new Error(`fixture build failed:\n${r.stdout}\n${r.stderr}`)
  host = await startStaticHost(FIXTURE_OUT)
  browser = await launchChromium()
}, 180_000)

afterAll(async () => {
  await browser?.close()
  await host?.close()
})

afterEach(async () => {
  await context?.close()
  context = undefined
})

/** The fixture, with a page of another address one step back. */
async function open(): Promise<Page> {
  context = await browser.newContext({ viewport: { width: 1000, height: 700 } })
  const page = await context.newPage()
  await page.goto(`${host.url}/before`)
  await page.goto(`${host.url}/`)
  await page.getByRole("heading", { name: "dialogs" }).waitFor()
  return page
}

const back = (page: Page) => page.evaluate(() => history.back())
const historyLength = (page: Page) => page.evaluate(() => history.length)
const shown = (page: Page, text: string) => page.getByText(text, { exact: true }).waitFor({ state: "visible" })
const gone = (page: Page, text: string) => page.getByText(text, { exact: true }).waitFor({ state: "hidden" })
/** Waits until the client's own steps back (if any) are done. */
const settled = (page: Page) =>
  page.waitForFunction(() => !(history.state as { kelvoriaModal?: boolean } | null)?.kelvoriaModal)
const leftForBefore = (page: Page) => page.waitForURL(`${host.url}/before`)

describe("back closes modals", () => {
  it("back closes the dialog and stays on the page; the next back leaves", async () => {
    const page = await open()
    const before = await historyLength(page)
    await page.getByRole("button", { name: "open A" }).click()
    await shown(page, "dialog A")
    expect(await historyLength(page)).toBe(before + 1)
    await back(page)
    await gone(page, "dialog A")
    expect(page.url()).toBe(`${host.url}/`)
    await page.getByRole("heading", { name: "dialogs" }).waitFor()
    await back(page)
    await leftForBefore(page)
  })

  it("closing with its own button removes the extra entry, so back leaves the page", async () => {
    const page = await open()
    await page.getByRole("button", { name: "open A" }).click()
    await shown(page, "dialog A")
    await page.getByRole("button", { name: "close A" }).click()
    await gone(page, "dialog A")
    await settled(page)
    await back(page)
    await leftForBefore(page)
  })

  it("two nested dialogs close one at a time, top first", async () => {
    const page = await open()
    await page.getByRole("button", { name: "open A" }).click()
    await page.getByRole("button", { name: "open B" }).click()
    await shown(page, "dialog B")
    await back(page)
    await gone(page, "dialog B")
    await shown(page, "dialog A")
    await back(page)
    await gone(page, "dialog A")
    expect(page.url()).toBe(`${host.url}/`)
    await back(page)
    await leftForBefore(page)
  })

  it("both dialogs closed at once take both entries with them", async () => {
    const page = await open()
    await page.getByRole("button", { name: "open A" }).click()
    await page.getByRole("button", { name: "open B" }).click()
    await page.getByRole("button", { name: "close both" }).click()
    await gone(page, "dialog A")
    await settled(page)
    await back(page)
    await leftForBefore(page)
  })

  it("the picture viewer closes on back and on Escape", async () => {
    const page = await open()
    const viewer = page.locator("img[data-zoom]")
    await page.getByRole("button", { name: "open picture" }).click()
    await viewer.waitFor()
    await back(page)
    await viewer.waitFor({ state: "detached" })
    expect(page.url()).toBe(`${host.url}/`)
    await page.getByRole("button", { name: "open picture" }).click()
    await viewer.waitFor()
    await page.keyboard.press("Escape")
    await viewer.waitFor({ state: "detached" })
    await settled(page)
    await back(page)
    await leftForBefore(page)
  })
})

describe("unsaved changes", () => {
  it("back from an editor with unsaved changes asks first; cancel stays, leaving goes", async () => {
    const page = await open()
    await page.getByRole("link", { name: "editor" }).click()
    await page.getByRole("heading", { name: "editor" }).waitFor()
    await page.getByRole("button", { name: "type" }).click()
    await back(page)
    await shown(page, "Unsaved changes")
    expect(page.url()).toBe(`${host.url}/editor`)
    await page.getByRole("button", { name: "Cancel" }).click()
    await gone(page, "Unsaved changes")
    expect(page.url()).toBe(`${host.url}/editor`)
    await back(page)
    await shown(page, "Unsaved changes")
    await page.getByRole("button", { name: "Don't save" }).click()
    await page.getByRole("heading", { name: "dialogs" }).waitFor()
    expect(page.url()).toBe(`${host.url}/`)
  })
})
