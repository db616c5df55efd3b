import { describe, expect, it } from "vitest"
import { startAfterFirstFrame, type DeferredTag } from "./deferredStart"

// As the bundler writes them: the font, the entry module, its preload, the main style sheet.
const TAGS: DeferredTag[] = [
  ["link", { rel: "stylesheet", href: "/assets/inter-1.css" }],
  ["script", { type: "module", crossorigin: "", src: "/assets/index-1.js" }],
  ["link", { rel: "modulepreload", crossorigin: "", href: "/assets/runtime-1.js" }],
  ["link", { rel: "stylesheet", crossorigin: "", href: "/assets/index-1.css" }],
]
const ALL = [
  "link /assets/inter-1.css",
  "script /assets/index-1.js",
  "link /assets/runtime-1.js",
  "link /assets/index-1.css",
]
const WITHOUT_SCRIPT = ALL.filter((t) => !t.startsWith("script"))

/** A page whose frames, timers and style sheet loads happen only when the test says so. */
function fakePage(visibility: DocumentVisibilityState, withFrames = true) {
  const doc = document.implementation.createHTMLDocument("boot")
  Object.defineProperty(doc, "visibilityState", { value: visibility })
  const frames: Array<() => void> = []
  const timers: Array<{ run: () => void; ms: number }> = []
  const win = {
    document: doc,
    requestAnimationFrame: withFrames ? (cb: () => void) => frames.push(cb) : undefined,
    setTimeout: (run: () => void, ms: number) => timers.push({ run, ms }),
  }
  const added = () =>
    [...doc.head.querySelectorAll("link, script")].map(
      (el) => `${el.tagName.toLowerCase()} ${el.getAttribute("src") ?? el.getAttribute("href")}`,
    )
  const runTimers = (ms: number) => {
    for (const t of timers.splice(0).filter((x) => x.ms === ms)) t.run()
  }
  const styleSheet = (href: string, event: "load" | "error") =>
    doc.head.querySelector(`link[href="${href}"]`)!.dispatchEvent(new Event(event))
  const settleStyles = () => {
    styleSheet("/assets/inter-1.css", "load")
    styleSheet("/assets/index-1.css", "load")
  }
  return { win, doc, frames, added, runTimers, styleSheet, settleStyles }
}

describe("starting the client after the splash's frame", () => {
  it("adds nothing before the frame has been painted, then every tag once, in the built order", () => {
    const page = fakePage("visible")
    startAfterFirstFrame(page.win, TAGS, 3000)
    expect(page.added()).toEqual([])
    // The frame's own callback runs before the paint: still nothing.
    page.frames.shift()!()
    expect(page.added()).toEqual([])
    page.runTimers(0)
    expect(page.added()).toEqual(WITHOUT_SCRIPT)
    page.settleStyles()
    expect(page.added()).toEqual(ALL)
    // The fallback firing later, or a style sheet loading again, adds nothing twice.
    page.runTimers(3000)
    page.styleSheet("/assets/index-1.css", "load")
    expect(page.added()).toEqual(ALL)
    const script = page.doc.head.querySelector("script")!
    expect(script.getAttribute("type")).toBe("module")
    expect(script.getAttribute("crossorigin")).toBe("")
  })

  it("holds the scripts until every style sheet has loaded or failed", () => {
    const page = fakePage("hidden")
    startAfterFirstFrame(page.win, TAGS, 3000)
    page.styleSheet("/assets/index-1.css", "load")
    page.styleSheet("/assets/index-1.css", "load")
    expect(page.added()).toEqual(WITHOUT_SCRIPT)
    // A failing web font must not keep the client from starting.
    page.styleSheet("/assets/inter-1.css", "error")
    expect(page.added()).toEqual(ALL)
  })

  it("adds scripts at once when there is no style sheet to wait for", () => {
    const page = fakePage("hidden")
    startAfterFirstFrame(page.win, [TAGS[1]], 3000)
    expect(page.added()).toEqual(["script /assets/index-1.js"])
  })

  it.each([
    ["a hidden page (no frames to wait for)", "hidden" as const, true],
    ["a page without animation frames", "visible" as const, false],
  ])("starts at once on %s", (_name, visibility, withFrames) => {
    const page = fakePage(visibility, withFrames)
    startAfterFirstFrame(page.win, TAGS, 3000)
    expect(page.added()).toEqual(WITHOUT_SCRIPT)
  })

  it("starts after the longest wait when no frame ever comes", () => {
    const page = fakePage("visible")
    startAfterFirstFrame(page.win, TAGS, 3000)
    page.runTimers(3000)
    expect(page.added()).toEqual(WITHOUT_SCRIPT)
    page.frames.shift()!()
    page.runTimers(0)
    page.settleStyles()
    expect(page.added()).toEqual(ALL)
  })
})
