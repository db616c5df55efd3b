// Asks before a row's link to the host is removed; the row's item stays.
import Button from "@mui/material/Button"
import DialogActions from "@mui/material/DialogActions"
import DialogContent from "@mui/material/DialogContent"
import DialogContentText from "@mui/material/DialogContentText"
import DialogTitle from "@mui/material/DialogTitle"
import Typography from "@mui/material/Typography"
import { useState } from "react"
import { errorMessage } from "../../components/errorText"
import { useWrite } from "../../components/useWrite"
import { useI18n } from "../../i18n"
import { AppDialog } from "../../shell/AppDialog"
import { runLinkPlan, type LinkPlan } from "./linkRules"
import type { PanelTexts } from "./panelTexts"

export interface UnlinkDialogProps {
  texts: PanelTexts
  /** The row's title; the panel's word for its type stands in when it has none. */
  name: string | null
  plan: LinkPlan
  onClose: () => void
  onUnlinked: () => void
}

export function UnlinkDialog({ texts, name, plan, onClose, onUnlinked }: UnlinkDialogProps) {
  const { t } = useI18n()
  const [error, setError] = useState<string | null>(null)
  const unlink = useWrite({
    write: () => runLinkPlan(plan),
    // The opener reads its panel again; it knows which reads show the link.
    invalidates: () => [],
    onMutate: () => setError(null),
    onSuccess: () => onUnlinked(),
    onError: (e) => setError(errorMessage(e)),
  })
  const busy = unlink.isPending

  const run = () => {
    if (!busy) unlink.mutate()
  }

  return (
    <AppDialog open onClose={onClose} maxWidth="xs" fullWidth data-testid="unlink-dialog">
      <DialogTitle>{t(texts.unlinkTitle)}</DialogTitle>
      <DialogContent>
        <DialogContentText sx={{ overflowWrap: "anywhere" }}>
          {t(texts.unlinkConfirm, { name: name && name.trim() !== "" ? name : t(texts.fallback) })}
        </DialogContentText>
        {error && (
          <Typography variant="body2" color="error" sx={{ mt: 1.5 }} role="alert">
            {error}
          </Typography>
        )}
      </DialogContent>
      <DialogActions>
        <Button onClick={onClose}>{t("common.cancel")}</Button>
        <Button variant="contained" color="error" disabled={busy} onClick={run}>
          {t(texts.unlinkButton)}
        </Button>
      </DialogActions>
    </AppDialog>
  )
}
