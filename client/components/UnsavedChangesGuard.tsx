import Button from "@mui/material/Button"
import Dialog from "@mui/material/Dialog"
import DialogActions from "@mui/material/DialogActions"
import DialogContent from "@mui/material/DialogContent"
import DialogContentText from "@mui/material/DialogContentText"
import DialogTitle from "@mui/material/DialogTitle"
import { useEffect, useRef, useState } from "react"
import { useBlocker } from "react-router"
import { useI18n } from "../i18n"
import { isNativeApp } from "../mobile/platform"
import { registerUnsavedGuard, unregisterUnsavedGuard, type UnsavedGuard } from "./unsavedRegistry"

export interface UnsavedChangesGuardProps {
  dirty: boolean
  message?: string
  /** Resolves to false when saving did not succeed. */
  onSave?: () => Promise<boolean | void>
}

/** Asks before unsaved changes are left behind by navigation, unload or the back key. */
export function UnsavedChangesGuard({ dirty, message, onSave }: UnsavedChangesGuardProps) {
  const { t } = useI18n()
  const dirtyRef = useRef(dirty)
  dirtyRef.current = dirty
  // Set once the user chose to leave: the navigation goes through although still dirty.
  const leaving = useRef(false)
  const [pending, setPending] = useState<(() => void) | null>(null)
  const [saving, setSaving] = useState(false)

  const blocker = useBlocker(
    ({ currentLocation, nextLocation }) =>
      dirtyRef.current && !leaving.current && currentLocation.pathname !== nextLocation.pathname,
  )

  useEffect(() => {
    if (!dirty) leaving.current = false
  }, [dirty])

  useEffect(() => {
    if (!dirty || isNativeApp()) return
    const onBeforeUnload = (e: BeforeUnloadEvent) => {
      if (leaving.current) return
      e.preventDefault()
      e.returnValue = ""
    }
    window.addEventListener("beforeunload", onBeforeUnload)
    return () => window.removeEventListener("beforeunload", onBeforeUnload)
  }, [dirty])

  useEffect(() => {
    if (!dirty) return
    const guard: UnsavedGuard = {
      dirty: () => dirtyRef.current && !leaving.current,
      prompt: (proceed) => setPending(() => proceed),
    }
    registerUnsavedGuard(guard)
    return () => unregisterUnsavedGuard(guard)
  }, [dirty])

  const open = blocker.state === "blocked" || pending !== null

  const stay = () => {
    if (blocker.state === "blocked") blocker.reset()
    setPending(null)
  }
  const leave = () => {
    leaving.current = true
    const proceed = pending
    setPending(null)
    if (blocker.state === "blocked") blocker.proceed()
    else proceed?.()
  }
  const save = async () => {
    if (!onSave) return
    setSaving(true)
    let saved: boolean
    try {
      saved = (await onSave()) !== false
    } catch {
      // the editor shows its own save error; stay so nothing is lost
      saved = false
    }
    setSaving(false)
    if (saved) leave()
  }

  // A plain dialog, not one that closes on back: while it is open, back is
  // exactly what it is asking about.
  return (
    <Dialog open={open} onClose={stay} maxWidth="xs" fullWidth>
      <DialogTitle>{t("misc.unsaved.title")}</DialogTitle>
      <DialogContent>
        <DialogContentText>{message ?? t("misc.unsaved.body")}</DialogContentText>
      </DialogContent>
      <DialogActions>
        <Button variant="outlined" onClick={stay} disabled={saving}>
          {t("common.cancel")}
        </Button>
        <Button variant="contained" color="error" onClick={leave} disabled={saving}>
          {t("misc.unsaved.leave")}
        </Button>
        {onSave && (
          <Button variant="contained" onClick={() => void save()} disabled={saving}>
            {t("common.save")}
          </Button>
        )}
      </DialogActions>
    </Dialog>
  )
}
