// The boot page as shipped: the inlined scripts are the minified source of the
// tested functions, so run the inlined text itself, and check the page's
// head order and splash drawing.
import { readFileSync } from "node:fs"
import path from "node:path"
import { describe, expect, it } from "vitest"
import { FIRST_FRAME_LATEST_MS, RELOAD_GUARD_SCRIPT, THEME_SCRIPT, deferHeadAssets, fontTags } from "./bootHtmlPlugin"
import { ARROW_ARCS, MONOGRAM, SPINNER_ARROWHEADS, SPINNER_VIEW_BOX } from "../client/components/brandDrawing"

const SOURCE = readFileSync(path.resolve(__dirname, "index.html"), "utf8")

function runInline(code: string, win: unknown, doc: Document) {
  // The inlined scripts only use the globals `window` and `document`.
  // eslint-disable-next-line @typescript-eslint/no-implied-eval -- running the page's own inline script is the point
  new Function("window", "document", code)(win, doc)
}

describe("inlined theme script", () => {
  it.each([
    [null, "rgb(15, 21, 28)", "#0f151c"],
    ['{"ui.mode":"light"}', "rgb(247, 249, 252)", "#ffffff"],
    ['{"ui.mode":"dark"}', "rgb(15, 21, 28)", "#0f151c"],
    ["not json", "rgb(15, 21, 28)", "#0f151c"],
  ])("cache %s paints %s", (stored, background, themeColour) => {
    const doc = document.implementation.createHTMLDocument("boot")
    doc.head.innerHTML = '<meta name="theme-color" content="#ffffff">'
    runInline(THEME_SCRIPT, { localStorage: { getItem: () => stored } }, doc)
    expect(doc.documentElement.style.backgroundColor).toBe(background)
    expect(doc.querySelector('meta[name="theme-color"]')!.getAttribute("content")).toBe(themeColour)
  })

  it("survives storage that throws on access", () => {
    const doc = document.implementation.createHTMLDocument("boot")
    const win = {
      get localStorage(): Storage {
        throw new Error("SecurityError")
      },
    }
    expect(() => runInline(THEME_SCRIPT, win, doc)).not.toThrow()
    expect(doc.documentElement.style.backgroundColor).toBe("rgb(15, 21, 28)")
  })
})

describe("inlined reload guard", () => {
  it("reloads once for a burst of missing assets and ignores other failures", () => {
    const stored = new Map<string, string>()
    let reloads = 0
    let handler: ((e: Event) => void) | null = null
    let capturing = false
    const win = {
      addEventListener: (_type: string, fn: (e: Event) => void, capture: boolean) => {
        handler = fn
        capturing = capture
      },
      sessionStorage: {
        getItem: (k: string) => stored.get(k) ?? null,
        setItem: (k: string, v: string) => void stored.set(k, v),
      },
      location: { reload: () => void reloads++ },
    }
    runInline(RELOAD_GUARD_SCRIPT, win, document)
    expect(capturing).toBe(true)
    const fail = (target: Element) => {
      const e = new Event("error")
      Object.defineProperty(e, "target", { value: target })
      handler!(e)
    }
    const font = Object.assign(document.createElement("link"), { href: "https://fonts.example/s/inter.woff2" })
    fail(font)
    expect(reloads).toBe(0)
    fail(Object.assign(document.createElement("script"), { src: "/assets/index-1.js" }))
    fail(Object.assign(document.createElement("link"), { href: "/assets/index-1.css" }))
    expect(reloads).toBe(1)
    expect(Number(stored.get("chunkReloadTs"))).toBeGreaterThan(0)
  })
})

describe("boot page source", () => {
  const doc = new DOMParser().parseFromString(SOURCE, "text/html")

  it("keeps the head in its fixed order", () => {
    const head = SOURCE.slice(SOURCE.indexOf("<head>"), SOURCE.indexOf("</head>"))
    const marks = [
      '<meta charset="UTF-8"',
      '<meta name="viewport" content="width=device-width, initial-scale=1.0, viewport-fit=cover"',
      "<title>kelvoria</title>",
      'href="/icon.svg?v=indigo5"',
      'href="/favicon-32.png?v=indigo5"',
      'href="/apple-touch-icon.png?v=indigo5"',
      'href="/manifest.webmanifest"',
      '<meta name="theme-color" content="#ffffff"',
      "<!-- boot:theme-script -->",
      "apple-mobile-web-app-capable",
      "apple-mobile-web-app-status-bar-style",
      "apple-mobile-web-app-title",
      "html.web { font-size: 21px; }",
      "classList.add('web')",
      "<!-- boot:reload-guard -->",
      "<!-- boot:font -->",
      '<script type="module"',
    ]
    const positions = marks.map((m) => head.indexOf(m))
    marks.forEach((m, i) => expect(positions[i], m).toBeGreaterThanOrEqual(0))
    expect(positions).toEqual([...positions].sort((a, b) => a - b))
    expect(doc.documentElement.getAttribute("lang")).toBe("ru")
  })

  it("draws the splash with the brand geometry", () => {
    const boot = doc.querySelector("#root > #boot")!
    expect(boot).not.toBeNull()
    const svgs = boot.querySelectorAll("svg")
    expect([...svgs].map((s) => s.getAttribute("viewBox"))).toEqual([SPINNER_VIEW_BOX, SPINNER_VIEW_BOX])
    expect([...boot.querySelectorAll(".boot-arrows path")].map((p) => p.getAttribute("d"))).toEqual([...ARROW_ARCS])
    expect([...boot.querySelectorAll(".boot-arrows polygon")].map((p) => p.getAttribute("points"))).toEqual([
      ...SPINNER_ARROWHEADS,
    ])
    expect([...boot.querySelectorAll(".boot-mono polyline")].map((p) => p.getAttribute("points"))).toEqual([
      ...MONOGRAM,
    ])
  })
})

describe("font tags", () => {
  it.each([
    [
      "self-hosted",
      { cssUrl: "", styleHost: "", fileHost: "" },
      ['<link rel="stylesheet" href="/assets/inter-1.css" />'],
    ],
    [
      "service with both hosts",
      {
        cssUrl: "https://style.example/css2?family=Inter:wght@400;500;600;700&display=swap",
        styleHost: "https://style.example",
        fileHost: "https://files.example",
      },
      [
        '<link rel="preconnect" href="https://style.example" />',
        '<link rel="preconnect" href="https://files.example" crossorigin />',
        '<link rel="stylesheet" href="https://style.example/css2?family=Inter:wght@400;500;600;700&amp;display=swap" />',
      ],
    ],
    [
      "service without host settings: style host from the address",
      { cssUrl: "https://style.example/inter.css", styleHost: "", fileHost: "" },
      [
        '<link rel="preconnect" href="https://style.example" />',
        '<link rel="stylesheet" href="https://style.example/inter.css" />',
      ],
    ],
  ])("%s", (_name, settings, tags) => {
    expect(
      fontTags(settings, "assets/inter-1.css")
        .split("\n")
        .map((l) => l.trim()),
    ).toEqual(tags)
  })
})

describe("built page: client files deferred past the splash's first frame", () => {
  // The head as the bundler leaves it, with a web-font service.
  const BUILT = `<!doctype html>
<html lang="ru">
  <head>
    <link rel="icon" type="image/svg+xml" href="/icon.svg?v=indigo5" />
    <link rel="manifest" href="/manifest.webmanifest" />
    <script>document.title = "x"</script>
    <link rel="preconnect" href="https://files.example" crossorigin />
    <link rel="stylesheet" href="https://style.example/css2?family=Inter&amp;display=swap" />
    <script type="module" crossorigin src="/assets/index-A1.js"></script>
    <link rel="modulepreload" crossorigin href="/assets/runtime-B2.js">
    <link rel="stylesheet" crossorigin href="/assets/index-C3.css">
  </head>
  <body>
    <div id="root"><div id="boot"></div></div>
  </body>
</html>`

  /** Runs the page's inline starter on a window whose frame, timers and style sheets finish at once. */
  function start(html: string): Element[] {
    const page = new DOMParser().parseFromString(html, "text/html")
    const doc = document.implementation.createHTMLDocument("boot")
    const timeouts: number[] = []
    const win = {
      document: doc,
      requestAnimationFrame: (cb: () => void) => cb(),
      setTimeout: (cb: () => void, ms: number) => {
        timeouts.push(ms)
        cb()
      },
    }
    const scripts = [...page.body.querySelectorAll("script")]
    expect(scripts).toHaveLength(1)
    runInline(scripts[0].textContent ?? "", win, doc)
    expect(timeouts).toContain(FIRST_FRAME_LATEST_MS)
    for (const sheet of doc.head.querySelectorAll('link[rel="stylesheet"]')) sheet.dispatchEvent(new Event("load"))
    return [...doc.head.querySelectorAll("link, script")]
  }

  it("leaves nothing in the head that holds the first paint, and keeps the rest", () => {
    const head = deferHeadAssets(BUILT).split("</head>")[0]
    expect(head).not.toMatch(/rel="stylesheet"|rel="modulepreload"|type="module"/)
    for (const kept of ['href="/icon.svg?v=indigo5"', 'rel="manifest"', 'document.title = "x"', 'rel="preconnect"']) {
      expect(head).toContain(kept)
    }
  })

  it("adds them back to the head in the order the bundler wrote them, with their attributes", () => {
    const added = start(deferHeadAssets(BUILT)).map((el) => [
      el.tagName.toLowerCase(),
      Object.fromEntries([...el.attributes].map((a) => [a.name, a.value])),
    ])
    expect(added).toEqual([
      ["link", { rel: "stylesheet", href: "https://style.example/css2?family=Inter&display=swap" }],
      ["script", { type: "module", crossorigin: "", src: "/assets/index-A1.js" }],
      ["link", { rel: "modulepreload", crossorigin: "", href: "/assets/runtime-B2.js" }],
      ["link", { rel: "stylesheet", crossorigin: "", href: "/assets/index-C3.css" }],
    ])
  })

  it("cannot be cut short by an address that holds a closing script tag", () => {
    const tricky = BUILT.replace("/assets/index-A1.js", "/assets/a</script><b>.js")
    const script = start(deferHeadAssets(tricky)).find((el) => el.tagName === "SCRIPT")
    expect(script?.getAttribute("src")).toBe("/assets/a</script><b>.js")
  })

  it("leaves a page without client files as it is", () => {
    const plain = BUILT.replace(/ {4}<(script type="module"|link rel="(stylesheet|modulepreload)")[^\n]*\n/g, "")
    expect(deferHeadAssets(plain)).toBe(plain)
  })
})
