// Navigation that must wait for a closing dialog to take its history entry back.
const entryOf = (): string => {
  try {
    return JSON.stringify(window.history.state)
  } catch {
    return ""
  }
}

/**
 * Runs `go` once the history entry of a dialog that just closed is gone, so
 * that a page replacing this one replaces the page and not the dialog's entry.
 * The step back can take a while on a busy machine; the entry is watched
 * rather than a fixed delay trusted.
 */
export function afterDialogEntry(go: () => void) {
  const dialogEntry = entryOf()
  let done = false
  const run = () => {
    if (done) return
    done = true
    window.removeEventListener("popstate", run)
    window.setTimeout(go, 0)
  }
  window.addEventListener("popstate", run)
  const check = (waited: number) => {
    if (done) return
    // Off the dialog's entry already, or it never had one of its own.
    if (entryOf() !== dialogEntry || waited >= 5000) run()
    else window.setTimeout(() => check(waited + 250), 250)
  }
  window.setTimeout(() => check(250), 250)
}
