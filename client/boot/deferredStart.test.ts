import { describe, expect, it } from "vitest"
import { startAfterFirstFrame, type DeferredTag } from "./deferredStart"

const TAGS: DeferredTag[] = [
  ["link", { rel: "stylesheet", href: "/assets/index-1.css" }],
  ["script", { type: "module", crossorigin: "", src: "/assets/index-1.js" }],
]

/** A page whose frames and timers run only when the test says so. */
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
  return { win, doc, frames, added, runTimers }
}

describe("starting the client after the splash's frame", () => {
  it("adds nothing before the frame has been painted, then every tag once, in order", () => {
    const page = fakePage("visible")
    startAfterFirstFrame(page.win, TAGS, 3000)
    expect(page.added()).toEqual([])
    // The frame's own callback runs before the paint: still nothing.
    page.frames.shift()!()
    expect(page.added()).toEqual([])
    page.runTimers(0)
    expect(page.added()).toEqual(["link /assets/index-1.css", "script /assets/index-1.js"])
    // The fallback firing later adds nothing twice.
    page.runTimers(3000)
    expect(page.added()).toHaveLength(2)
    const script = page.doc.head.querySelector("script")!
    expect(script.getAttribute("type")).toBe("module")
    expect(script.getAttribute("crossorigin")).toBe("")
  })

  it.each([
    ["a hidden page (no frames to wait for)", "hidden" as const, true],
    ["a page without animation frames", "visible" as const, false],
  ])("starts at once on %s", (_name, visibility, withFrames) => {
    const page = fakePage(visibility, withFrames)
    startAfterFirstFrame(page.win, TAGS, 3000)
    expect(page.added()).toEqual(["link /assets/index-1.css", "script /assets/index-1.js"])
  })

  it("starts after the longest wait when no frame ever comes", () => {
    const page = fakePage("visible")
    startAfterFirstFrame(page.win, TAGS, 3000)
    page.runTimers(3000)
    expect(page.added()).toHaveLength(2)
    page.frames.shift()!()
    page.runTimers(0)
    expect(page.added()).toHaveLength(2)
  })
})
