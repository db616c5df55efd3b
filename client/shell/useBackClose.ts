import { useEffect, useRef } from "react"
import { createBackStack, type BackStack } from "./backStack"

const MARK = "kelvoriaModal"

let shared: BackStack | null = null

function backStack(): BackStack {
  if (shared) return shared
  const stack = createBackStack({
    pushModalEntry() {
      // Keep the router's own state so its position bookkeeping stays intact.
      const state = (window.history.state ?? {}) as Record<string, unknown>
      window.history.pushState({ ...state, [MARK]: true }, "", window.location.href)
    },
    isModalEntry() {
      const state = window.history.state as Record<string, unknown> | null
      return !!state && state[MARK] === true
    },
    back() {
      window.history.back()
    },
    // The router adds a new page's entry a few microtasks after navigate().
    defer: (check) => window.setTimeout(check, 0),
  })
  window.addEventListener("popstate", () => stack.popped())
  shared = stack
  return stack
}

/** Whether a dialog or sheet that back closes is open now (the mobile back key asks). */
export function backClosesDialog(): boolean {
  return (shared?.depth() ?? 0) > 0
}

/** While open, "back" calls onClose instead of leaving the page. */
export function useBackClose(open: boolean, onClose: () => void): void {
  const closeRef = useRef(onClose)
  closeRef.current = onClose
  useEffect(() => {
    if (!open) return
    const stack = backStack()
    const id = stack.open(() => closeRef.current())
    return () => stack.closed(id)
  }, [open])
}
