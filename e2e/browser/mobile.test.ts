// The client inside the mobile wrapper, end to end: a real local backend, the
// client built against it, Debian's Chromium emulating a phone (touch,
// 390 × 844, device scale 3). The wrapper itself is a stand-in injected before
// the boot page runs: it records every plug-in call and lets the test fire
// the wrapper's events (back key, keyboard, files shared in, app resumed).
import { readdirSync, readFileSync } from "node:fs"
import path from "node:path"
import type { BrowserContext, BrowserContextOptions, Page } from "playwright-core"
import { afterAll, beforeAll, describe, expect, it, vi } from "vitest"
import { ROOT } from "./harness"
import { adminPassword, nodeClient, startSessionStack, type SessionStack } from "./sessionStack"

const DAVE = { email: "dave@e2e.test", name: "Dave Mobile", password: "Dave-pass-1" }
const OUT = path.join(ROOT, "build/e2e-mobile-dist")
const PHONE: BrowserContextOptions = {
  viewport: { width: 390, height: 844 },
  deviceScaleFactor: 3,
  hasTouch: true,
  isMobile: true,
  colorScheme: "light",
}
// Code that only the wrapper needs; a browser or desktop start must load none of it.
const WRAPPER_MARKERS = ["checkSendIntentReceived", "keyboardWillShow", "setOverlaysWebView"]

vi.setConfig({ testTimeout: 240_000 })

let stack: SessionStack
let signedIn: Awaited<ReturnType<BrowserContext["storageState"]>>
let dave: ReturnType<typeof nodeClient>
const contexts: BrowserContext[] = []

interface Call {
  plugin: string
  method: string
  options?: unknown
}

/** The stand-in wrapper, run in the page before anything else. */
function installStandIn() {
  type Cb = (data?: unknown) => void
  const listeners: Record<string, Cb[]> = {}
  const state = {
    calls: [] as { plugin: string; method: string; options?: unknown }[],
    share: null as unknown,
    files: {} as Record<string, string>,
  }
  const record = (plugin: string, method: string, options?: unknown) => {
    state.calls.push({ plugin, method, options })
    return Promise.resolve()
  }
  const events = (plugin: string) => ({
    addListener(event: string, cb: Cb) {
      void record(plugin, "addListener", event)
      const key = `${plugin}.${event}`
      ;(listeners[key] ??= []).push(cb)
      return Promise.resolve({
        remove() {
          listeners[key] = (listeners[key] ?? []).filter((c) => c !== cb)
          return Promise.resolve()
        },
      })
    },
  })
  const w = window as unknown as Record<string, unknown>
  w.androidBridge = {}
  w.Capacitor = {
    isNativePlatform: () => true,
    Plugins: {
      SplashScreen: { hide: (o?: unknown) => record("SplashScreen", "hide", o) },
      Browser: { open: (o: unknown) => record("Browser", "open", o) },
      Preferences: { set: (o: unknown) => record("Preferences", "set", o) },
      App: { ...events("App"), exitApp: () => record("App", "exitApp") },
      SendIntent: {
        checkSendIntentReceived: () => record("SendIntent", "checkSendIntentReceived").then(() => state.share),
      },
      Filesystem: {
        readFile: (o: { path: string }) =>
          record("Filesystem", "readFile", o).then(() => {
            const data = state.files[o.path]
            if (data === undefined) throw new Error("File does not exist")
            return { data }
          }),
        writeFile: (o: unknown) => record("Filesystem", "writeFile", o).then(() => ({ uri: "file:///Documents/x" })),
      },
      StatusBar: {
        setStyle: (o: unknown) => record("StatusBar", "setStyle", o),
        setBackgroundColor: (o: unknown) => record("StatusBar", "setBackgroundColor", o),
        setOverlaysWebView: (o: unknown) => record("StatusBar", "setOverlaysWebView", o),
      },
      Keyboard: events("Keyboard"),
    },
  }
  w.__wrapper = {
    state,
    fire(plugin: string, event: string, data?: unknown) {
      for (const cb of listeners[`${plugin}.${event}`] ?? []) cb(data)
    },
    listening: (plugin: string, event: string) => (listeners[`${plugin}.${event}`] ?? []).length,
  }
}

interface WrapperHandle {
  state: { calls: Call[]; share: unknown; files: Record<string, string> }
  fire: (plugin: string, event: string, data?: unknown) => void
  listening: (plugin: string, event: string) => number
}

const calls = (page: Page, plugin?: string, method?: string) =>
  page.evaluate(
    ([p, m]) =>
      (window as unknown as { __wrapper: WrapperHandle }).__wrapper.state.calls.filter(
        (c) => (!p || c.plugin === p) && (!m || c.method === m),
      ),
    [plugin, method] as const,
  )

/** Fires a wrapper event once the client listens for it. */
async function fire(page: Page, plugin: string, event: string, data?: unknown): Promise<void> {
  await page.waitForFunction(
    ([p, e]) => (window as unknown as { __wrapper: WrapperHandle }).__wrapper.listening(p, e) > 0,
    [plugin, event] as const,
  )
  await page.evaluate(([p, e, d]) => (window as unknown as { __wrapper: WrapperHandle }).__wrapper.fire(p, e, d), [
    plugin,
    event,
    data,
  ] as const)
}

const pressBack = (page: Page, canGoBack: boolean) => fire(page, "App", "backButton", { canGoBack })

beforeAll(async () => {
  stack = await startSessionStack(OUT)
  dave = nodeClient(stack.gateway)
  const up = await dave.auth.signUp({
    email: DAVE.email,
    password: DAVE.password,
    options: { data: { display_name: DAVE.name } },
  })
  if (up.error) throw up.error
  const admin = nodeClient(stack.gateway)
  const a = await admin.auth.signInWithPassword({
    email: "admin@kelvoria.local",
    password: adminPassword(stack.gateway),
  })
  if (a.error) throw a.error
  const approved = await admin.rpc("set_user_approved", { p_user: up.data.user!.id, p_approved: true })
  if (approved.error) throw approved.error
  const inDave = await dave.auth.signInWithPassword({ email: DAVE.email, password: DAVE.password })
  if (inDave.error) throw inDave.error

  const context = await stack.browser.newContext(PHONE)
  const page = await context.newPage()
  await page.goto(`${stack.web.url}/?lang=en`)
  await page.getByRole("tab", { name: "Sign in" }).click()
  await page.getByLabel("Email").fill(DAVE.email)
  await page.getByLabel("Password").fill(DAVE.password)
  await page.getByLabel("Password").press("Enter")
  await page.getByTestId("app-frame").waitFor()
  signedIn = await context.storageState()
  await context.close()
}, 300_000)

afterAll(async () => {
  for (const c of contexts) await c.close().catch(() => {})
  await stack?.close()
})

async function newContext(opts: { wrapper?: boolean; signedOut?: boolean; desktop?: boolean } = {}) {
  const context = await stack.browser.newContext({
    ...PHONE,
    ...(opts.signedOut ? {} : { storageState: signedIn }),
  })
  if (opts.wrapper !== false) await context.addInitScript(installStandIn)
  if (opts.desktop) {
    await context.addInitScript(() => {
      Object.defineProperty(window, "__SHELL_INTERNALS__", {
        value: Object.freeze({ invoke: () => Promise.resolve(null) }),
      })
    })
  }
  context.setDefaultTimeout(90_000)
  contexts.push(context)
  return context
}

async function openApp(path: string, opts: Parameters<typeof newContext>[0] = {}): Promise<Page> {
  const context = await newContext(opts)
  const page = await context.newPage()
  await page.goto(`${stack.web.url}${path}`)
  await page.getByTestId("app-frame").waitFor()
  return page
}

describe("outside the wrapper", () => {
  const hosts: [string, { desktop: boolean }][] = [
    ["a browser", { desktop: false }],
    ["the desktop window", { desktop: true }],
  ]
  it.each(hosts)("%s loads none of the wrapper's code at start", async (_name, { desktop }) => {
    // The build does hold that code, in chunks of its own.
    // The suite may serve a build it shares with other files rather than OUT.
    const assets = path.join(stack.web.dir, "assets")
    const withMarkers = readdirSync(assets).filter((f) => {
      const code = readFileSync(path.join(assets, f), "utf8")
      return f.endsWith(".js") && WRAPPER_MARKERS.some((m) => code.includes(m))
    })
    expect(withMarkers.length).toBeGreaterThan(0)

    const context = await newContext({ wrapper: false, desktop })
    const page = await context.newPage()
    const scripts: string[] = []
    page.on("response", (r) => {
      const u = new URL(r.url())
      if (u.pathname.startsWith("/assets/") && u.pathname.endsWith(".js")) scripts.push(path.basename(u.pathname))
    })
    await page.goto(`${stack.web.url}/notes`)
    await page.getByTestId("app-frame").waitFor()
    await page.getByTestId("bottom-bar").waitFor()
    // a share or a resume would have been asked for by now
    await page.waitForTimeout(500)
    expect(scripts.length).toBeGreaterThan(3)
    expect(scripts.filter((s) => withMarkers.includes(s))).toEqual([])
    expect(scripts.filter((s) => /^(?:Mobile|mobile)/.test(s))).toEqual([])
  })
})

describe("inside the wrapper", () => {
  it("hides the launch screen and takes the large splash", async () => {
    const page = await openApp("/notes")
    await page.waitForFunction(() =>
      (window as unknown as { __wrapper: WrapperHandle }).__wrapper.state.calls.some(
        (c) => c.plugin === "SplashScreen" && c.method === "hide",
      ),
    )
    expect(await page.evaluate(() => document.documentElement.classList.contains("web"))).toBe(false)
  })

  it("the status bar follows a theme switch", async () => {
    const page = await openApp("/settings")
    const bar = async () =>
      (await calls(page, "StatusBar")).map((c) => `${c.method} ${JSON.stringify(c.options)}`).slice(-3)
    await expect
      .poll(bar)
      .toEqual([
        'setStyle {"style":"LIGHT"}',
        'setBackgroundColor {"color":"#ffffff"}',
        'setOverlaysWebView {"overlay":false}',
      ])
    await page.getByRole("button", { name: "Dark" }).tap()
    await expect
      .poll(bar)
      .toEqual([
        'setStyle {"style":"DARK"}',
        'setBackgroundColor {"color":"#1a212b"}',
        'setOverlaysWebView {"overlay":false}',
      ])
    await expect
      .poll(async () => (await calls(page, "Preferences", "set")).at(-1)?.options)
      .toEqual({ key: "themeMode", value: "dark" })
    await page.getByRole("button", { name: "Light" }).tap()
    await expect
      .poll(bar)
      .toEqual([
        'setStyle {"style":"LIGHT"}',
        'setBackgroundColor {"color":"#ffffff"}',
        'setOverlaysWebView {"overlay":false}',
      ])
  })

  it("back closes the top dialog, then asks about unsaved changes, and leaving at the root exits without the hint", async () => {
    const note = await dave.rpc("create_item", { p_type: "note", p_title: "Back key note" })
    if (note.error) throw note.error
    const page = await openApp(`/item/${note.data as string}`)
    const editor = page.getByTestId("note-editor")
    await editor.getByRole("button", { name: "Edit" }).tap()
    await editor.getByRole("textbox", { name: "Title" }).fill("Back key note, changed")

    await page.getByTestId("bottom-bar").getByRole("button", { name: "Sections" }).tap()
    const sheet = page.getByTestId("sections-sheet")
    await sheet.waitFor()
    await pressBack(page, true)
    await sheet.waitFor({ state: "detached" })
    const question = page.getByRole("heading", { name: "Unsaved changes" })
    expect(await question.count()).toBe(0)

    await pressBack(page, false)
    await question.waitFor()
    expect(await calls(page, "App", "exitApp")).toEqual([])
    await page.getByRole("button", { name: "Don't save" }).tap()
    await expect.poll(async () => (await calls(page, "App", "exitApp")).length).toBe(1)
    expect(await page.getByText("Press back again to exit").count()).toBe(0)
  })

  it("at the root the first back only hints; a second within two seconds exits", async () => {
    const page = await openApp("/notes")
    await pressBack(page, false)
    await page.getByText("Press back again to exit").waitFor()
    expect(await calls(page, "App", "exitApp")).toEqual([])
    await pressBack(page, false)
    await expect.poll(async () => (await calls(page, "App", "exitApp")).length).toBe(1)
  })

  it("back with history goes back a page", async () => {
    const page = await openApp("/notes")
    await page.getByTestId("bottom-bar").getByRole("button", { name: "Profile" }).tap()
    await page.waitForURL((u) => u.pathname === "/profile")
    await pressBack(page, true)
    await page.waitForURL((u) => u.pathname === "/notes")
    expect(await calls(page, "App", "exitApp")).toEqual([])
  })

  it("a shared PDF is offered as a new file item once, and Add stores it", async () => {
    const page = await openApp("/notes")
    const pdf = Buffer.from("%PDF-1.4\n1 0 obj<<>>endobj\ntrailer<<>>\n%%EOF\n").toString("base64")
    await page.evaluate((data) => {
      const state = (window as unknown as { __wrapper: WrapperHandle }).__wrapper.state
      state.share = {
        title: "Quarterly report.pdf",
        type: "application/pdf",
        url: "file:///data/user/0/app/cache/Quarterly%20report.pdf",
        additionalItems: [{ title: "site", type: "text/plain", url: "https://example.com/" }],
      }
      state.files["file:///data/user/0/app/cache/Quarterly report.pdf"] = data
    }, pdf)
    await fire(page, "App", "resume")
    await page.waitForURL((u) => u.pathname === "/files")
    const dialog = page.getByRole("dialog")
    await dialog.getByText("New file").waitFor()
    const name = dialog.getByLabel("Name")
    expect(await name.inputValue()).toBe("Quarterly report.pdf")
    expect(await dialog.getByText("0 KB").count()).toBe(1)

    // coming back to the foreground with the same share offers nothing new
    await fire(page, "App", "resume")
    await expect.poll(async () => (await calls(page, "SendIntent")).length).toBe(3)
    expect(await dialog.getByLabel("Name").count()).toBe(1)

    await name.fill("Quarterly report")
    await dialog.getByRole("button", { name: "Add" }).tap()
    await dialog.waitFor({ state: "detached" })
    await page.getByText("Quarterly report", { exact: true }).waitFor()
    const details = await dave.from("file_details").select("mime,original_filename,size_bytes")
    expect(details.error).toBeNull()
    expect(details.data).toContainEqual({
      mime: "application/pdf",
      original_filename: "Quarterly report.pdf",
      size_bytes: Buffer.from(pdf, "base64").length,
    })
  })

  it("the caret stays visible when the keyboard opens over a field at the bottom", async () => {
    const page = await openApp("/profile")
    const field = page.getByLabel("Repeat password")
    await field.waitFor()
    // the field at the foot of the screen, where the keyboard will come up
    await field.evaluate((el) => window.scrollBy(0, el.getBoundingClientRect().bottom - 780))
    const box = () => field.evaluate((el) => el.getBoundingClientRect().toJSON() as DOMRect)
    const bar = await page.locator(".MuiAppBar-root").evaluate((el) => el.getBoundingClientRect().bottom)
    expect((await box()).bottom).toBeGreaterThan(844 - 300)

    await field.tap()
    await fire(page, "Keyboard", "keyboardWillShow", { keyboardHeight: 300 })
    // the wrapper shrinks the web view to the space above the keyboard
    await page.setViewportSize({ width: 390, height: 544 })
    await fire(page, "Keyboard", "keyboardDidShow", { keyboardHeight: 300 })
    await page.waitForFunction(
      () => {
        const el = document.activeElement as HTMLElement
        return el.getBoundingClientRect().bottom <= 544 - 54 + 1
      },
      undefined,
      { polling: 100 },
    )
    const shown = await box()
    expect(shown.top).toBeGreaterThanOrEqual(bar)
    expect(await page.evaluate(() => localStorage.getItem("kb.height"))).toBe("300")

    // with the keyboard open, a field hidden behind it comes up to 54 px above it
    const other = page.getByLabel("New password", { exact: true })
    await page.evaluate(() => (document.activeElement as HTMLElement).blur())
    await other.evaluate((el) => window.scrollBy(0, el.getBoundingClientRect().top - 600))
    await other.evaluate((el) => (el as HTMLElement).focus({ preventScroll: true }))
    await page.waitForFunction(
      () => Math.abs((document.activeElement as HTMLElement).getBoundingClientRect().bottom - (544 - 54)) <= 1,
      undefined,
      { polling: 100 },
    )
    // and a field already in view stays where it is
    await page.evaluate(() => (document.activeElement as HTMLElement).blur())
    await other.evaluate((el) => window.scrollBy(0, el.getBoundingClientRect().bottom - 300))
    const y = await page.evaluate(() => window.scrollY)
    await other.evaluate((el) => (el as HTMLElement).focus({ preventScroll: true }))
    await page.waitForTimeout(400)
    expect(await page.evaluate(() => window.scrollY)).toBe(y)
    await fire(page, "Keyboard", "keyboardWillHide")
    await page.setViewportSize({ width: 390, height: 844 })
    await fire(page, "Keyboard", "keyboardDidHide")
  })

  it("outside links go to the in-app browser, not a new window", async () => {
    const context = await newContext({ signedOut: true })
    const page = await context.newPage()
    await page.goto(`${stack.web.url}/?lang=en`)
    const link = page.locator('a[href^="https://"]').first()
    await link.waitFor()
    const href = await link.getAttribute("href")
    const opened: string[] = []
    context.on("page", (p) => opened.push(p.url()))
    await link.tap()
    await expect
      .poll(async () => (await calls(page, "Browser", "open")).map((c) => (c.options as { url: string }).url))
      .toEqual([href])
    expect(new URL(page.url()).origin).toBe(stack.web.url)
    expect(opened).toEqual([])
  })
})
