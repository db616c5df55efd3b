// Runs inline at the end of the boot page's body, so it must be self-contained:
// the build inlines this function's own source text.
//
// The page's module script and style sheets are not in its head: a parsed
// module that arrives before the first frame runs first and holds the splash
// back, and a style sheet in the head holds every paint until it loads. They
// are added here once the splash's frame has gone out.

/** One element to add: its tag name and attributes, in the order the build wrote them. */
export type DeferredTag = [name: "script" | "link", attributes: Record<string, string>]

interface StartWindow {
  document: Document
  requestAnimationFrame?: (callback: () => void) => unknown
  setTimeout: (callback: () => void, ms: number) => unknown
}

/**
 * Adds `tags` to the head, in their order, after the next frame has been
 * painted. As with scripts parsed after them, scripts are added only once every
 * style sheet has loaded or failed, so the client's first render finds its
 * styles. A hidden page paints no frames (a background tab), so it starts at
 * once; `latestMs` bounds the wait where frames never come.
 */
export function startAfterFirstFrame(win: StartWindow, tags: DeferredTag[], latestMs: number): void {
  const doc = win.document
  let started = false
  const start = () => {
    if (started) return
    started = true
    const scripts: Array<{ el: Element; before: Element | null }> = []
    let waiting = 1
    const styleSettled = () => {
      waiting -= 1
      if (waiting !== 0) return
      for (const s of scripts) doc.head.insertBefore(s.el, s.before)
    }
    let pendingScripts: Element[] = []
    for (const [name, attributes] of tags) {
      const el = doc.createElement(name)
      for (const key of Object.keys(attributes)) el.setAttribute(key, attributes[key])
      if (name === "script") {
        pendingScripts.push(el)
        continue
      }
      // Scripts go back in front of the element that followed them.
      for (const s of pendingScripts) scripts.push({ el: s, before: el })
      pendingScripts = []
      if (attributes.rel === "stylesheet") {
        waiting += 1
        let settled = false
        const settle = () => {
          if (settled) return
          settled = true
          styleSettled()
        }
        el.addEventListener("load", settle)
        el.addEventListener("error", settle)
      }
      doc.head.appendChild(el)
    }
    for (const s of pendingScripts) scripts.push({ el: s, before: null })
    styleSettled()
  }
  if (doc.visibilityState === "hidden" || typeof win.requestAnimationFrame !== "function") {
    start()
    return
  }
  // A callback of the frame runs before that frame is painted; a task queued
  // from it runs after.
  win.requestAnimationFrame(() => win.setTimeout(start, 0))
  win.setTimeout(start, latestMs)
}
