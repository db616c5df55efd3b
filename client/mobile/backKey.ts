// The Android back key, in the order a user expects: an open dialog closes
// first (its history entry goes), then unsaved changes are asked about, then
// the page goes back, and at the start of the history a second press within
// two seconds leaves the app.

export const EXIT_WINDOW_MS = 2000

export interface BackKeyPorts {
  blurFocused: () => void
  /** A dialog or sheet that back closes is open. */
  dialogOpen: () => boolean
  /** Asks about unsaved changes when there are any (then proceed is the guard's to run); true when it asked. */
  promptIfUnsaved: (proceed: () => void) => boolean
  goBack: () => void
  exitApp: () => void
  showExitHint: () => void
  now: () => number
}

export type BackOutcome = "closedDialog" | "asked" | "wentBack" | "exited" | "hinted"

/** Makes the handler of one press; it keeps the time of a first press between calls. */
export function createBackKeyHandler(ports: BackKeyPorts): (canGoBack: boolean) => BackOutcome {
  let firstPressAt: number | null = null
  return (canGoBack) => {
    ports.blurFocused()
    if (ports.dialogOpen()) {
      // Closing a dialog loses nothing, so it needs no question.
      ports.goBack()
      return "closedDialog"
    }
    const leave = () => (canGoBack ? ports.goBack() : ports.exitApp())
    if (ports.promptIfUnsaved(leave)) return "asked"
    if (canGoBack) {
      ports.goBack()
      return "wentBack"
    }
    const now = ports.now()
    if (firstPressAt !== null && now - firstPressAt < EXIT_WINDOW_MS) {
      firstPressAt = null
      ports.exitApp()
      return "exited"
    }
    firstPressAt = now
    ports.showExitHint()
    return "hinted"
  }
}
