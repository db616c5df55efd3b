// "New space": a name and the kind the space keeps, family unless chosen.
import MenuItem from "@mui/material/MenuItem"
import TextField from "@mui/material/TextField"
import { useQueryClient } from "@tanstack/react-query"
import { useState } from "react"
import { createSpace, SPACE_KINDS, type SpaceKind } from "../../data/projects"
import { useI18n } from "../../i18n"
import { invalidateSection, type CreateDialogProps } from "../registry"
import { AddDialog, NAME_MAX } from "../sections/AddDialog"
import { submitOnEnter } from "../project/submitOnEnter"

// i18n-keys: sec.spaces.kindOpt.family, sec.spaces.kindOpt.organization, sec.spaces.kindOpt.community
export default function SpaceCreateDialog({ open, onClose, title, type }: CreateDialogProps) {
  const { t } = useI18n()
  const client = useQueryClient()
  const [name, setName] = useState("")
  const [kind, setKind] = useState<SpaceKind>("family")
  const trimmed = name.trim()

  const submit = async () => {
    await createSpace(trimmed, kind)
    await invalidateSection(client, "space")
  }
  const close = () => {
    setName("")
    setKind("family")
    onClose()
  }

  return (
    <AddDialog open={open} onClose={close} title={title} type={type} canSubmit={trimmed !== ""} submit={submit}>
      <TextField
        autoFocus
        fullWidth
        size="small"
        label={t("sec.common.nameLabel")}
        value={name}
        onChange={(e) => setName(e.target.value)}
        onKeyDown={submitOnEnter}
        slotProps={{ htmlInput: { maxLength: NAME_MAX } }}
      />
      <TextField
        select
        fullWidth
        size="small"
        label={t("sec.spaces.kind")}
        value={kind}
        onChange={(e) => setKind(e.target.value as SpaceKind)}
        sx={{ mt: 2 }}
        slotProps={{ select: { SelectDisplayProps: { "data-testid": "space-kind" } as object } }}
      >
        {SPACE_KINDS.map((k) => (
          <MenuItem key={k} value={k}>
            {t(`sec.spaces.kindOpt.${k}`)}
          </MenuItem>
        ))}
      </TextField>
    </AddDialog>
  )
}
