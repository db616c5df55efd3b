import { describe, expect, it } from "vitest"
import { createBackStack } from "./backStack"

// A history with entries and a position; back() is asynchronous like the
// browser's and delivers popstate only when flush() runs.
function fakeHistory() {
  const entries: boolean[] = [false] // modal flag per entry
  let pos = 0
  let queued = 0
  const h = {
    entries,
    get pos() {
      return pos
    },
    pushModalEntry() {
      entries.splice(pos + 1)
      entries.push(true)
      pos += 1
    },
    isModalEntry: () => entries[pos],
    /** A page change: a plain entry after the current one. */
    navigate() {
      entries.splice(pos + 1)
      entries.push(false)
      pos += 1
    },
    back() {
      // a back() issued while a traversal is still pending is lost, as in Chromium
      if (queued === 0) queued = 1
    },
    /** The user presses back. */
    userBack() {
      queued += 1
    },
    /** Delivers queued traversals one at a time, like separate popstate events. */
    flush(onPop: () => void) {
      while (queued > 0) {
        queued -= 1
        if (pos > 0) pos -= 1
        onPop()
      }
    },
  }
  return h
}

type Step = "openA" | "openB" | "closeA" | "closeB" | "closeBA" | "back" | "navigate"

function run(steps: Step[]) {
  const h = fakeHistory()
  const stack = createBackStack(h)
  const open = new Map<string, number>()
  const closedBy: string[] = []
  const closer = (name: string) => () => {
    closedBy.push(name)
    // the component reacts: its effect cleanup reports the close
    const id = open.get(name)
    open.delete(name)
    if (id !== undefined) stack.closed(id)
  }
  for (const s of steps) {
    if (s === "openA" || s === "openB") {
      const name = s.slice(4)
      open.set(name, stack.open(closer(name)))
    } else if (s === "closeA" || s === "closeB") {
      const name = s.slice(5)
      const id = open.get(name)
      open.delete(name)
      if (id !== undefined) stack.closed(id)
    } else if (s === "closeBA") {
      // both closed in one go, before any popstate arrives
      for (const name of ["B", "A"]) {
        const id = open.get(name)
        open.delete(name)
        if (id !== undefined) stack.closed(id)
      }
    } else if (s === "navigate") {
      h.navigate()
    } else {
      h.userBack()
    }
    h.flush(() => stack.popped())
  }
  return { h, stack, open: [...open.keys()], closedBy }
}

describe("back closes modals", () => {
  const cases: {
    name: string
    steps: Step[]
    open: string[]
    closedByBack: string[]
    pos: number
  }[] = [
    {
      name: "back closes the dialog and stays on the page",
      steps: ["openA", "back"],
      open: [],
      closedByBack: ["A"],
      pos: 0,
    },
    {
      name: "closing with its button removes the added entry",
      steps: ["openA", "closeA"],
      open: [],
      closedByBack: [],
      pos: 0,
    },
    {
      name: "after a button close, the next back leaves the page",
      steps: ["openA", "closeA", "back"],
      open: [],
      closedByBack: [],
      pos: 0,
    },
    {
      name: "two nested dialogs close top first",
      steps: ["openA", "openB", "back"],
      open: ["A"],
      closedByBack: ["B"],
      pos: 1,
    },
    {
      name: "two nested dialogs close one at a time",
      steps: ["openA", "openB", "back", "back"],
      open: [],
      closedByBack: ["B", "A"],
      pos: 0,
    },
    {
      name: "both closed by their buttons one after the other",
      steps: ["openA", "openB", "closeB", "closeA"],
      open: [],
      closedByBack: [],
      pos: 0,
    },
    {
      name: "both closed in one go: two own steps back, one at a time",
      steps: ["openA", "openB", "closeBA"],
      open: [],
      closedByBack: [],
      pos: 0,
    },
    {
      name: "closed by a page change: its entry stays, no step back",
      steps: ["openA", "navigate", "closeA"],
      open: [],
      closedByBack: [],
      pos: 2,
    },
    {
      name: "back with nothing open closes nothing",
      steps: ["openA", "closeA", "back", "openB", "back"],
      open: [],
      closedByBack: ["B"],
      pos: 0,
    },
  ]
  it.each(cases)("$name", (c) => {
    const r = run(c.steps)
    expect(r.open).toEqual(c.open)
    expect(r.closedBy).toEqual(c.closedByBack)
    expect(r.h.pos).toBe(c.pos)
    expect(r.stack.pendingBacks()).toBe(0)
    expect(r.stack.depth()).toBe(c.open.length)
  })

  it("an own step back is not taken for the user's", () => {
    const h = fakeHistory()
    const stack = createBackStack(h)
    const closed: string[] = []
    stack.open(() => closed.push("A"))
    const b = stack.open(() => closed.push("B"))
    stack.closed(b) // button: the client goes back itself
    expect(stack.pendingBacks()).toBe(1)
    h.flush(() => stack.popped())
    expect(closed).toEqual([]) // A stays open
    expect(stack.depth()).toBe(1)
  })
})

describe("a close that comes with a navigation", () => {
  it("waits for the new page's entry and then takes no step back", () => {
    const h = fakeHistory()
    const later: (() => void)[] = []
    const stack = createBackStack({ ...h, isModalEntry: () => h.isModalEntry(), defer: (f) => later.push(f) })
    const id = stack.open(() => undefined)
    stack.closed(id) // the sheet closes as its entry is chosen...
    h.navigate() // ...and the router adds the page's entry a moment later
    for (const f of later) f()
    h.flush(() => stack.popped())
    expect(stack.pendingBacks()).toBe(0)
    expect(h.pos).toBe(2)
    expect(h.entries).toEqual([false, true, false])
  })
})
