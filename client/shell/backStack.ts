// Bookkeeping behind "back closes the topmost modal". Every open modal owns
// one history entry; going back closes the top modal only, and a modal closed
// any other way removes its own entry again. Steps back that the client takes
// itself are counted so that their popstate events are not mistaken for the
// user's.

export interface HistoryPort {
  /** Adds an entry for the current address, marked as belonging to a modal. */
  pushModalEntry: () => void
  /** Whether the current entry is one that pushModalEntry added. */
  isModalEntry: () => boolean
  back: () => void
  /**
   * Runs the check whether a closed modal's entry is still current. A close
   * often comes with a navigation whose entry is added a moment later; the
   * browser port waits for it, so the client does not step back over it.
   */
  defer?: (check: () => void) => void
}

export interface BackStack {
  open: (close: () => void) => number
  /** The modal went away; call for every reason, including a close by back. */
  closed: (id: number) => void
  /** The browser went back (popstate). */
  popped: () => void
  depth: () => number
  pendingBacks: () => number
}

interface Entry {
  id: number
  close: () => void
}

export function createBackStack(history: HistoryPort): BackStack {
  const stack: Entry[] = []
  // ids closed by going back: their history entry is already gone
  const closedByBack = new Set<number>()
  let pending = 0
  let backInFlight = false
  let nextId = 1

  function stepBack() {
    if (backInFlight) return
    backInFlight = true
    history.back()
  }

  return {
    open(close) {
      const id = nextId++
      stack.push({ id, close })
      history.pushModalEntry()
      return id
    },
    closed(id) {
      const at = stack.findIndex((e) => e.id === id)
      if (closedByBack.delete(id) || at < 0) {
        if (at >= 0) stack.splice(at, 1)
        return
      }
      stack.splice(at, 1)
      const check = () => {
        if (!history.isModalEntry()) return
        pending += 1
        stepBack()
      }
      if (history.defer) history.defer(check)
      else check()
    },
    popped() {
      if (pending > 0) {
        pending -= 1
        backInFlight = false
        // One traversal at a time: browsers may merge back() calls issued together.
        if (pending > 0) stepBack()
        return
      }
      const top = stack.pop()
      if (!top) return
      closedByBack.add(top.id)
      top.close()
    },
    depth: () => stack.length,
    pendingBacks: () => pending,
  }
}
