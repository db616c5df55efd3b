// One toast at a time for the whole application: a new message replaces the
// one on screen, and only the close button or the timeout hides it.
import { createContext, useCallback, useContext, useMemo, useState, type ReactNode, type SyntheticEvent } from "react"
import Alert from "@mui/material/Alert"
import Snackbar, { type SnackbarCloseReason } from "@mui/material/Snackbar"

export type ToastSeverity = "error" | "success" | "info" | "warning"
export type ShowToast = (message: string, severity?: ToastSeverity) => void

interface Toast {
  id: number
  message: string
  severity: ToastSeverity
}

export const TOAST_HIDE_MS = 6000

const ToastContext = createContext<ShowToast | null>(null)

export function ToastHost({ children }: { children?: ReactNode }) {
  const [toast, setToast] = useState<Toast | null>(null)
  const [open, setOpen] = useState(false)

  const show = useCallback<ShowToast>((message, severity = "error") => {
    setToast((prev) => ({ id: (prev?.id ?? 0) + 1, message, severity }))
    setOpen(true)
  }, [])

  const close = useCallback((_e?: Event | SyntheticEvent, reason?: SnackbarCloseReason) => {
    if (reason === "clickaway") return
    setOpen(false)
  }, [])

  const value = useMemo(() => show, [show])

  return (
    <ToastContext.Provider value={value}>
      {children}
      {toast && (
        <Snackbar
          // A new key restarts the hide timer for a replacing message.
          key={toast.id}
          open={open}
          autoHideDuration={TOAST_HIDE_MS}
          onClose={close}
          anchorOrigin={{ vertical: "bottom", horizontal: "center" }}
        >
          <Alert variant="filled" severity={toast.severity} onClose={() => close()} sx={{ width: "100%" }}>
            {toast.message}
          </Alert>
        </Snackbar>
      )}
    </ToastContext.Provider>
  )
}

// Outside a host (isolated tests, early failures) toasts go nowhere rather than crash.
const noToast: ShowToast = () => {}

/** The function that shows a toast; severity is "error" unless given. */
export function useToast(): ShowToast {
  return useContext(ToastContext) ?? noToast
}
