// Renaming an item that has no editor of its own (tags, folders of other
// sections, types the client does not know).
import Box from "@mui/material/Box"
import Button from "@mui/material/Button"
import DialogActions from "@mui/material/DialogActions"
import DialogContent from "@mui/material/DialogContent"
import DialogTitle from "@mui/material/DialogTitle"
import TextField from "@mui/material/TextField"
import Typography from "@mui/material/Typography"
import { useState } from "react"
import { errorMessage } from "../../components/errorText"
import { useWrite } from "../../components/useWrite"
import { updateItem } from "../../data/items"
import { keyPrefix } from "../../data/queryKeys"
import { useI18n } from "../../i18n"
import { AppDialog } from "../../shell/AppDialog"
import { TITLE_MAX } from "./SimpleTitleEditor"

export interface TitleDialogProps {
  id: string
  /** The version of the item as read; the rename is refused when it changed since. */
  version: number
  title: string
  onClose: () => void
  /** Closes this dialog and opens the trash dialog. */
  onTrash: () => void
}

/** Save needs a text, something changed, and no save running. */
export function canSaveTitle(text: string, title: string, busy: boolean): boolean {
  return !busy && text.trim() !== "" && text !== title
}

export function TitleDialog({ id, version, title, onClose, onTrash }: TitleDialogProps) {
  const { t } = useI18n()
  const [text, setText] = useState(title)
  const [error, setError] = useState<string | null>(null)
  const rename = useWrite({
    write: (sent: string) => updateItem(id, version, sent, null),
    invalidates: () => [keyPrefix("item", id)],
    onMutate: () => setError(null),
    onSuccess: () => onClose(),
    onError: (e) => setError(errorMessage(e)),
  })
  const enabled = canSaveTitle(text, title, rename.isPending)

  const save = () => {
    if (enabled) rename.mutate(text)
  }

  return (
    <AppDialog open onClose={onClose} maxWidth="xs" fullWidth data-testid="title-dialog">
      <DialogTitle>{t("common.edit")}</DialogTitle>
      <DialogContent>
        <Box
          component="form"
          noValidate
          onSubmit={(e) => {
            e.preventDefault()
            save()
          }}
          sx={{ pt: 1 }}
        >
          <TextField
            autoFocus
            fullWidth
            size="small"
            label={t("pg.entity.nameLabel")}
            value={text}
            onChange={(e) => setText(e.target.value)}
            slotProps={{ htmlInput: { maxLength: TITLE_MAX } }}
          />
        </Box>
        {error && (
          <Typography variant="body2" color="error" sx={{ mt: 1.5 }} role="alert">
            {error}
          </Typography>
        )}
      </DialogContent>
      <DialogActions>
        <Button color="error" onClick={onTrash} sx={{ mr: "auto" }}>
          {t("pg.entity.toTrash")}
        </Button>
        <Button onClick={onClose}>{t("common.cancel")}</Button>
        <Button variant="contained" disabled={!enabled} onClick={save}>
          {t("common.save")}
        </Button>
      </DialogActions>
    </AppDialog>
  )
}
