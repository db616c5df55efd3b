// Giving up ownership of an item: it goes to the trash, and the page it was
// open on gives way to its section.
import Button from "@mui/material/Button"
import DialogActions from "@mui/material/DialogActions"
import DialogContent from "@mui/material/DialogContent"
import DialogContentText from "@mui/material/DialogContentText"
import DialogTitle from "@mui/material/DialogTitle"
import Typography from "@mui/material/Typography"
import { useState } from "react"
import { errorMessage } from "../../components/errorText"
import { useWrite } from "../../components/useWrite"
import { callRpc } from "../../data/rpc"
import { useI18n } from "../../i18n"
import { AppDialog } from "../../shell/AppDialog"

export interface TrashDialogProps {
  id: string
  title: string | null
  onClose: () => void
  /** Called once the item is in the trash (the dialog is then closed by its opener). */
  onTrashed: () => void
}

export function TrashDialog({ id, title, onClose, onTrashed }: TrashDialogProps) {
  const { t } = useI18n()
  const [error, setError] = useState<string | null>(null)
  const name = title && title.trim() !== "" ? title : t("pg.objectFallback")
  const renounce = useWrite({
    write: () => callRpc("renounce_owner", { p_scope: id }),
    // The opener reads everything again once it has left the item's page.
    invalidates: () => [],
    onMutate: () => setError(null),
    onSuccess: () => onTrashed(),
    onError: (e) => setError(errorMessage(e)),
  })
  const busy = renounce.isPending

  const run = () => {
    if (!busy) renounce.mutate()
  }

  return (
    <AppDialog open onClose={onClose} maxWidth="xs" fullWidth data-testid="trash-dialog">
      <DialogTitle>{t("pg.entity.trashTitle")}</DialogTitle>
      <DialogContent>
        <DialogContentText sx={{ overflowWrap: "anywhere" }}>{t("pg.entity.renounceBody", { name })}</DialogContentText>
        {error && (
          <Typography variant="body2" color="error" sx={{ mt: 1.5 }} role="alert">
            {error}
          </Typography>
        )}
      </DialogContent>
      <DialogActions>
        <Button onClick={onClose}>{t("common.cancel")}</Button>
        <Button variant="contained" color="error" disabled={busy} onClick={run}>
          {t("pg.entity.toTrash")}
        </Button>
      </DialogActions>
    </AppDialog>
  )
}
