// Asks before a message is deleted; the trace that stays is said in the text.
import Button from "@mui/material/Button"
import DialogActions from "@mui/material/DialogActions"
import DialogContent from "@mui/material/DialogContent"
import DialogTitle from "@mui/material/DialogTitle"
import Typography from "@mui/material/Typography"
import { useState } from "react"
import { errorMessage } from "../components/errorText"
import { useWrite } from "../components/useWrite"
import { keyPrefix } from "../data/queryKeys"
import { useI18n } from "../i18n"
import { AppDialog } from "../shell/AppDialog"
import { deleteMessage } from "./threadData"

export interface DeleteDialogProps {
  id: string
  anchor: string
  /** "misc.messages" or "misc.comments". */
  texts: string
  onClose: () => void
}

export function DeleteDialog({ id, anchor, texts, onClose }: DeleteDialogProps) {
  const { t } = useI18n()
  const [error, setError] = useState<string | null>(null)
  const del = useWrite({
    write: deleteMessage,
    invalidates: () => [keyPrefix("messages", anchor)],
    onMutate: () => setError(null),
    onSuccess: () => onClose(),
    onError: (e) => setError(errorMessage(e)),
  })
  return (
    <AppDialog open onClose={onClose} maxWidth="xs" fullWidth data-testid="delete-message-dialog">
      <DialogTitle>{t(`${texts}.delete`)}</DialogTitle>
      <DialogContent>
        <Typography variant="body2">{t(`${texts}.deleteConfirm`)}</Typography>
        {error && (
          <Typography variant="body2" color="error" sx={{ mt: 1.5 }} role="alert">
            {error}
          </Typography>
        )}
      </DialogContent>
      <DialogActions>
        <Button onClick={onClose}>{t("common.cancel")}</Button>
        <Button variant="contained" color="error" disabled={del.isPending} onClick={() => del.mutate(id)}>
          {t(`${texts}.delete`)}
        </Button>
      </DialogActions>
    </AppDialog>
  )
}
