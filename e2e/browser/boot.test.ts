import { readFileSync } from "node:fs"
import path from "node:path"
import type { Browser, BrowserContext, BrowserContextOptions, Page } from "playwright-core"
import { afterAll, afterEach, beforeAll, describe, expect, it } from "vitest"
import { DIST, launchChromium, startStaticHost, type StaticHost } from "./harness"

// Snapshots of the page taken by an init script: once when parsing ends
// (readyState "interactive", before any module script runs: the boot page's
// own work) and once when the client entry's module script has run (its load
// event). The head is also kept as it is when the boot page adds that script.
const PROBE = `
(() => {
  const snap = () => {
    const root = document.documentElement
    const boot = document.getElementById('boot')
    const arrows = boot && boot.querySelector('.boot-arrows')
    const a = arrows && getComputedStyle(arrows)
    return {
      background: root.style.backgroundColor,
      mono: root.style.getPropertyValue('--boot-mono'),
      themeColour: document.querySelector('meta[name="theme-color"]')?.getAttribute('content') ?? null,
      web: root.classList.contains('web'),
      hasSplash: !!(boot && boot.parentElement && boot.parentElement.id === 'root'),
      splashWidth: boot ? getComputedStyle(boot.querySelector('.boot-mark')).width : null,
      arrowsAnimation: a ? a.animationName + ' ' + a.animationDuration + ' ' + a.animationTimingFunction : null,
      arrowsOpacity: a ? a.opacity : null,
      rootFontSize: getComputedStyle(root).fontSize,
    }
  }
  // The client's first render: the gate shows its spinner while the session
  // is read; catch it as soon as it replaces the splash.
  const watchFirstRender = () => {
    const root = document.getElementById('root')
    const seen = new MutationObserver(() => {
      const spinner = root.querySelector('[role="progressbar"]:not(#boot)')
      if (!spinner) return
      seen.disconnect()
      const r = spinner.getBoundingClientRect()
      const arrows = getComputedStyle(spinner.querySelector('svg'))
      window.__gateSnap = {
        splashGone: !document.getElementById('boot'),
        width: r.width, height: r.height,
        centreX: r.left + r.width / 2, centreY: r.top + r.height / 2,
        animationName: arrows.animationName, animationDuration: arrows.animationDuration,
        opacity: arrows.opacity,
      }
    })
    seen.observe(root, { childList: true, subtree: true })
  }
  document.addEventListener('readystatechange', () => {
    if (document.readyState === 'interactive') {
      window.__bootSnap = snap()
      watchFirstRender()
    }
  })
  const watchEntry = new MutationObserver(() => {
    const entry = document.querySelector('script[type="module"]')
    if (!entry) return
    watchEntry.disconnect()
    window.__startHead = document.head.innerHTML
    entry.addEventListener('load', () => { window.__entrySnap = snap() })
  })
  watchEntry.observe(document, { childList: true, subtree: true })
})()
`

type Snap = {
  background: string
  mono: string
  themeColour: string | null
  web: boolean
  hasSplash: boolean
  splashWidth: string | null
  arrowsAnimation: string | null
  arrowsOpacity: string | null
  rootFontSize: string
}

const DARK_BG = "rgb(15, 21, 28)"
const LIGHT_BG = "rgb(247, 249, 252)"

let host: StaticHost
let browser: Browser
const contexts: BrowserContext[] = []

beforeAll(async () => {
  host = await startStaticHost()
  browser = await launchChromium()
})

afterAll(async () => {
  await browser?.close()
  await host?.close()
})

async function open(
  route: string,
  opts: {
    prefsCache?: string
    context?: BrowserContextOptions
    colorScheme?: "light" | "dark"
    reducedMotion?: "reduce" | "no-preference"
  } = {},
): Promise<{ page: Page; boot: Snap; entry: Snap; errors: string[] }> {
  const context = await browser.newContext({
    viewport: { width: 1200, height: 800 },
    colorScheme: opts.colorScheme ?? "dark",
    reducedMotion: opts.reducedMotion ?? "no-preference",
    ...opts.context,
  })
  contexts.push(context)
  if (opts.prefsCache !== undefined) {
    // Runs before any script of the page, so the boot page sees it.
    await context.addInitScript((value) => localStorage.setItem("prefs.cache", value), opts.prefsCache)
  }
  await context.addInitScript(PROBE)
  const page = await context.newPage()
  const errors: string[] = []
  page.on("pageerror", (e) => errors.push(String(e)))
  const response = await page.goto(host.url + route, { waitUntil: "domcontentloaded" })
  expect(response?.status()).toBe(200)
  await page.waitForFunction(() => (window as unknown as { __entrySnap?: unknown }).__entrySnap !== undefined)
  const [boot, entry] = await page.evaluate(() => {
    const w = window as unknown as { __bootSnap: unknown; __entrySnap: unknown }
    return [w.__bootSnap, w.__entrySnap]
  })
  return { page, boot: boot as Snap, entry: entry as Snap, errors }
}

afterEach(async () => {
  await Promise.all(contexts.splice(0).map((c) => c.close().catch(() => {})))
})

type GateSnap = {
  splashGone: boolean
  width: number
  height: number
  centreX: number
  centreY: number
  animationName: string
  animationDuration: string
  opacity: string
}

async function gateSnap(page: Page): Promise<GateSnap> {
  await page.waitForFunction(() => (window as unknown as { __gateSnap?: unknown }).__gateSnap !== undefined)
  return page.evaluate(() => (window as unknown as { __gateSnap: GateSnap }).__gateSnap)
}

describe("boot page first frame", () => {
  it.each([
    ["empty storage", undefined, DARK_BG, "#ffffff", "#0f151c"],
    ["cached light", '{"ui.mode":"light"}', LIGHT_BG, "#22272e", "#ffffff"],
    ["cached dark", '{"ui.mode":"dark"}', DARK_BG, "#ffffff", "#0f151c"],
    ["cached number", '{"ui.mode":5}', DARK_BG, "#ffffff", "#0f151c"],
    ["malformed cache", '{"ui.mode":', DARK_BG, "#ffffff", "#0f151c"],
  ])("%s paints %s before the client runs", async (_name, prefsCache, background, mono, themeColour) => {
    // A light system must not sway the boot page: only the cache does.
    const { boot } = await open("/", { prefsCache, colorScheme: "light" })
    expect(boot).toMatchObject({ background, mono, themeColour, hasSplash: true, web: true })
  })

  it.each([
    ["system light turns the empty-storage page light", "light", LIGHT_BG],
    ["system dark keeps it dark", "dark", DARK_BG],
  ] as const)("client entry: %s", async (_name, colorScheme, background) => {
    const { boot, entry } = await open("/", { colorScheme })
    expect(boot.background).toBe(DARK_BG)
    expect(entry.background).toBe(background)
  })

  it("the cached mode wins over the system in the client entry too", async () => {
    const { entry } = await open("/", { prefsCache: '{"ui.mode":"dark"}', colorScheme: "light" })
    expect(entry.background).toBe(DARK_BG)
  })
})

describe("routes and loading", () => {
  it.each(["/notes", "/notes?q=1#top", "/item/0b4cbb4e-7a48-4f4b-9d55-1c1a1f1a2b3c"])(
    "deep link %s gets the boot page",
    async (route) => {
      const { boot } = await open(route)
      expect(boot.hasSplash).toBe(true)
    },
  )

  it("starts the client without outside requests, the gate spinner taking the place of the splash", async () => {
    const { page, errors } = await open("/")
    const outside: string[] = []
    page.on("request", (r) => {
      if (!new URL(r.url()).hostname.startsWith("127.")) outside.push(r.url())
    })
    const gate = await gateSnap(page)
    expect(gate).toMatchObject({ splashGone: true, width: 78, height: 78 })
    expect(gate.centreX).toBeCloseTo(600, 0)
    expect(gate.centreY).toBeCloseTo(400, 0)
    await page.reload({ waitUntil: "load" })
    expect(outside).toEqual([])
    expect(errors).toEqual([])
    const fontsLoaded = await page.evaluate(async () => {
      await document.fonts.load("500 16px Inter")
      return document.fonts.check("500 16px Inter")
    })
    expect(fontsLoaded).toBe(true)
  })
})

describe("root font size and layout", () => {
  it.each([
    ["a 500 px browser window", { viewport: { width: 500, height: 800 } }, "21px", "720px"],
    ["a wide window with a mouse", { viewport: { width: 1200, height: 800 } }, "18px", "720px"],
    [
      "a narrow window with a mouse keeps the body at 720 px",
      { viewport: { width: 700, height: 800 } },
      "18px",
      "720px",
    ],
    [
      "an iPhone",
      {
        viewport: { width: 390, height: 844 },
        isMobile: true,
        hasTouch: true,
        userAgent:
          "Mozilla/5.0 (iPhone; CPU iPhone OS 17_0 like Mac OS X) AppleWebKit/605.1.15 (KHTML, like Gecko) Version/17.0 Mobile/15E148 Safari/604.1",
      },
      "28px",
      null,
    ],
  ] as const)("%s: root font %s", async (_name, context, rootFontSize, bodyMinWidth) => {
    const { page, entry } = await open("/", { context })
    expect(entry.rootFontSize).toBe(rootFontSize)
    const minWidth = await page.evaluate(() => getComputedStyle(document.body).minWidth)
    if (bodyMinWidth) expect(minWidth).toBe(bodyMinWidth)
    else expect(minWidth).not.toBe("720px")
  })
})

describe("motion", () => {
  it.each([
    ["turns", "no-preference", "boot-turn 1.15s linear", "1"],
    ["stands still at 0.7 opacity when reduced motion is asked for", "reduce", "none", "0.7"],
  ] as const)("the splash %s", async (_name, reducedMotion, animation, opacity) => {
    const { boot } = await open("/", { reducedMotion })
    expect(boot.arrowsAnimation?.startsWith(animation)).toBe(true)
    expect(boot.arrowsOpacity).toBe(opacity)
    expect(boot.splashWidth).toBe("78px")
  })

  it.each([
    ["no-preference", "1.15s", "1"],
    ["reduce", null, "0.7"],
  ] as const)("the gate spinner with reduced motion %s", async (reducedMotion, duration, opacity) => {
    const { page } = await open("/", { reducedMotion })
    const gate = await gateSnap(page)
    if (duration === null) expect(gate.animationName).toBe("none")
    else expect(gate).toMatchObject({ animationDuration: duration })
    expect(gate.opacity).toBe(opacity)
  })
})

describe("reload guard in the browser", () => {
  // Elements made by script, since markup inserted as HTML never loads scripts.
  async function failScript(page: Page, src: string) {
    await page.evaluate((address) => {
      const s = document.createElement("script")
      s.type = "module"
      s.src = address
      document.head.append(s)
    }, src)
  }
  async function failStyle(page: Page, href: string) {
    await page.evaluate((address) => {
      const l = document.createElement("link")
      l.rel = "stylesheet"
      l.href = address
      document.head.append(l)
    }, href)
  }

  it("reloads once for missing hashed files, never for a failing web font", async () => {
    const { page } = await open("/")
    let navigations = 0
    page.on("framenavigated", (f) => {
      if (f === page.mainFrame()) navigations++
    })
    await failStyle(page, "http://127.0.0.1:9/inter.css")
    await page.waitForTimeout(500)
    expect(navigations).toBe(0)

    // The web host answers a removed file with the boot page (HTML), which a
    // module script refuses: that is the failure seen after a redeployment.
    const reloaded = page.waitForEvent("framenavigated")
    await failScript(page, "/assets/index-gone1.js")
    await reloaded
    await page.waitForLoadState("domcontentloaded")
    const stamp = await page.evaluate(() => sessionStorage.getItem("chunkReloadTs"))
    expect(Number(stamp)).toBeGreaterThan(0)

    // Within 10 s of that reload another missing file does not reload again.
    const before = navigations
    await failScript(page, "/assets/index-gone2.js")
    await page.waitForTimeout(500)
    expect(navigations).toBe(before)
  })
})

describe("built files", () => {
  const html = readFileSync(path.join(DIST, "index.html"), "utf8")

  it("names the hashed main module and style sheet last in the head, module first", async () => {
    // The boot page puts them into its head once the splash is painted.
    const { page } = await open("/")
    const head = await page.evaluate(() => (window as unknown as { __startHead: string }).__startHead)
    const module = head.match(/<script type="module" crossorigin(?:="")? src="(\/assets\/index-[\w-]+\.js)"><\/script>/)
    const style = head.match(/<link rel="stylesheet"[^>]* href="(\/assets\/index-[\w-]+\.css)">/)
    expect(module).not.toBeNull()
    expect(style).not.toBeNull()
    expect(head.indexOf(module![0])).toBeLessThan(head.indexOf(style![0]))
    expect(head.slice(head.indexOf(style![0]) + style![0].length).trim()).toBe("")
    // Every address the page names is absolute from the origin root.
    for (const m of (html + head).matchAll(/(?:src|href)="([^"]+)"/g)) expect(m[1].startsWith("/")).toBe(true)
  })

  it("keeps the main style sheet to its three rules", () => {
    const name = html.match(/\/assets\/(index-[\w-]+\.css)/)![1]
    const css = readFileSync(path.join(DIST, "assets", name), "utf8")
    expect(css).toMatch(/text-size-adjust:\s*100%/)
    expect(css).toMatch(/@media \(pointer:\s*fine\)\{html\{font-size:112\.5%\}body\{min-width:720px\}\}/)
    expect(css).not.toMatch(/font-face/)
  })
})
