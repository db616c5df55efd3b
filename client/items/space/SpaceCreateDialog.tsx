// "New space": a name, the kind the space keeps (family unless chosen) and an icon.
import MenuItem from "@mui/material/MenuItem"
import Typography from "@mui/material/Typography"
import TextField from "@mui/material/TextField"
import { useQueryClient } from "@tanstack/react-query"
import { useRef, useState } from "react"
import { createSpace, setItemIcon, SPACE_KINDS, type ContainerIcon, type SpaceKind } from "../../data/projects"
import { useI18n } from "../../i18n"
import { invalidateSection, type CreateDialogProps } from "../registry"
import { AddDialog, NAME_MAX } from "../sections/AddDialog"
import { IconPicker } from "../project/IconChooser"
import { submitOnEnter } from "../project/submitOnEnter"

// i18n-keys: sec.spaces.kindOpt.family, sec.spaces.kindOpt.organization, sec.spaces.kindOpt.community
export default function SpaceCreateDialog({ open, onClose, title, type }: CreateDialogProps) {
  const { t } = useI18n()
  const client = useQueryClient()
  const [name, setName] = useState("")
  const [kind, setKind] = useState<SpaceKind>("family")
  const [icon, setIcon] = useState<ContainerIcon | null>(null)
  // The space made by an Add whose icon then failed: another Add only sets the icon.
  const made = useRef<string | null>(null)
  const trimmed = name.trim()

  const submit = async () => {
    let id = made.current
    if (id === null) {
      id = await createSpace(trimmed, kind)
      made.current = id
      await invalidateSection(client, "space")
    }
    if (icon !== null) {
      await setItemIcon(id, icon)
      await invalidateSection(client, "space")
    }
    made.current = null
  }
  const close = () => {
    made.current = null
    setName("")
    setKind("family")
    setIcon(null)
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
      <Typography variant="body2" color="text.secondary" sx={{ mt: 2, mb: 0.5 }}>
        {t("misc.icon.label")}
      </Typography>
      <IconPicker type="space" value={icon} onChange={setIcon} />
    </AddDialog>
  )
}
