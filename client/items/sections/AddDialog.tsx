import Box from "@mui/material/Box"
import Button from "@mui/material/Button"
import DialogActions from "@mui/material/DialogActions"
import DialogContent from "@mui/material/DialogContent"
import DialogTitle from "@mui/material/DialogTitle"
import TextField from "@mui/material/TextField"
import { useState, type ReactNode } from "react"
import { TypeIcon } from "../registry/TypeIcon"
import { userErrorText } from "../../components/errorText"
import { useToast } from "../../components/ToastHost"
import { useI18n } from "../../i18n"
import { AppDialog } from "../../shell/AppDialog"

export interface AddDialogProps {
  open: boolean
  onClose: () => void
  title: string
  type: string
  canSubmit: boolean
  /** Runs on Add; the dialog closes when it succeeds and stays open with a toast when it fails. */
  submit: () => Promise<void>
  children?: ReactNode
}

/** The small dialog every "add" of a section goes through. */
export function AddDialog({ open, onClose, title, type, canSubmit, submit, children }: AddDialogProps) {
  const { t } = useI18n()
  const toast = useToast()
  const [busy, setBusy] = useState(false)
  const run = async () => {
    if (busy || !canSubmit) return
    setBusy(true)
    try {
      await submit()
      onClose()
    } catch (e) {
      toast(userErrorText(e))
    } finally {
      setBusy(false)
    }
  }
  return (
    <AppDialog open={open} onClose={onClose} maxWidth="xs" fullWidth>
      <DialogTitle sx={{ display: "flex", alignItems: "center", gap: 1 }}>
        <TypeIcon type={type} fontSize="small" />
        {title}
      </DialogTitle>
      <DialogContent>
        <Box
          component="form"
          noValidate
          onSubmit={(e) => {
            e.preventDefault()
            void run()
          }}
          sx={{ pt: 1 }}
        >
          {children}
        </Box>
      </DialogContent>
      <DialogActions>
        <Button onClick={onClose}>{t("common.cancel")}</Button>
        <Button variant="contained" disabled={busy || !canSubmit} onClick={() => void run()}>
          {t("common.add")}
        </Button>
      </DialogActions>
    </AppDialog>
  )
}

export const NAME_MAX = 300

/** An add dialog with one name field: the new folder of a section, or a plain new item. */
export function NameDialog({
  open,
  onClose,
  title,
  type,
  create,
}: {
  open: boolean
  onClose: () => void
  title: string
  type: string
  create: (name: string) => Promise<void>
}) {
  const { t } = useI18n()
  const [name, setName] = useState("")
  const trimmed = name.trim()
  const close = () => {
    onClose()
    setName("")
  }
  return (
    <AddDialog
      open={open}
      onClose={close}
      title={title}
      type={type}
      canSubmit={trimmed !== ""}
      submit={() => create(trimmed)}
    >
      <TextField
        autoFocus
        fullWidth
        size="small"
        label={t("sec.common.nameLabel")}
        value={name}
        onChange={(e) => setName(e.target.value)}
        slotProps={{ htmlInput: { maxLength: NAME_MAX } }}
      />
    </AddDialog>
  )
}
