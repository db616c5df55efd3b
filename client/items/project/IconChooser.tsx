// Choosing the icon of a project or a space: a grid of the known icons with
// the type's own first, in the create dialogs and behind the page's icon.
import Box from "@mui/material/Box"
import IconButton from "@mui/material/IconButton"
import Popover from "@mui/material/Popover"
import ToggleButton from "@mui/material/ToggleButton"
import Tooltip from "@mui/material/Tooltip"
import Typography from "@mui/material/Typography"
import { useQuery, useQueryClient } from "@tanstack/react-query"
import { useState } from "react"
import { userErrorText } from "../../components/errorText"
import { useToast } from "../../components/ToastHost"
import type { AccessLevel } from "../../data/levels"
import { CONTAINER_ICONS, readItemIcon, setItemIcon, type ContainerIcon } from "../../data/projects"
import { invalidateKeys, queryKey } from "../../data/queryKeys"
import { useI18n } from "../../i18n"
import { invalidateSection } from "../registry"
import { TypeIcon } from "../registry/TypeIcon"
import { ICON_DRAWINGS } from "./ChosenIcon"

export type ContainerType = "project" | "space"

// i18n-keys: misc.icon.names.*
export function IconPicker({
  type,
  value,
  onChange,
}: {
  type: ContainerType
  value: ContainerIcon | null
  onChange: (icon: ContainerIcon | null) => void
}) {
  const { t } = useI18n()
  const choices: (ContainerIcon | null)[] = [null, ...CONTAINER_ICONS]
  return (
    <Box role="radiogroup" aria-label={t("misc.icon.label")} sx={{ display: "flex", flexWrap: "wrap", gap: 0.5 }}>
      {choices.map((name) => {
        const label = name === null ? t("misc.icon.own") : t(`misc.icon.names.${name}`)
        const Drawing = name === null ? null : ICON_DRAWINGS[name]
        return (
          <Tooltip key={name ?? ""} title={label}>
            <ToggleButton
              value={name ?? ""}
              size="small"
              role="radio"
              aria-label={label}
              aria-checked={value === name}
              selected={value === name}
              onChange={() => onChange(name)}
              sx={{ p: 0.5, border: 0 }}
            >
              {Drawing ? <Drawing fontSize="small" /> : <TypeIcon type={type} fontSize="small" />}
            </ToggleButton>
          </Tooltip>
        )
      })}
    </Box>
  )
}

/** The icon beside a project's or a space's title; an editor clicks it to choose another. */
export function IconChooser({ id, type, level }: { id: string; type: ContainerType; level: AccessLevel | null }) {
  const { t } = useI18n()
  const client = useQueryClient()
  const toast = useToast()
  const read = useQuery({ queryKey: queryKey("itemIcon", id), queryFn: () => readItemIcon(id, type) })
  const [anchor, setAnchor] = useState<HTMLElement | null>(null)
  const icon = <TypeIcon type={type} chosen={read.data} color="action" data-testid="item-icon" />
  if (level !== "owner" && level !== "editor") return icon

  const choose = (next: ContainerIcon | null) => {
    setAnchor(null)
    if (next === (read.data ?? null)) return
    client.setQueryData(queryKey("itemIcon", id), next)
    setItemIcon(id, next)
      .catch((e: unknown) => toast(userErrorText(e), "error"))
      .finally(() => {
        void invalidateKeys(client, "itemIcon", id)
        void invalidateSection(client, type)
      })
  }

  return (
    <>
      <Tooltip title={t("misc.icon.choose")}>
        <IconButton
          size="small"
          aria-label={t("misc.icon.choose")}
          aria-haspopup="dialog"
          onClick={(e) => setAnchor(e.currentTarget)}
          sx={{ p: 0.25 }}
        >
          {icon}
        </IconButton>
      </Tooltip>
      <Popover
        open={anchor !== null}
        anchorEl={anchor}
        onClose={() => setAnchor(null)}
        anchorOrigin={{ vertical: "bottom", horizontal: "left" }}
        slotProps={{ paper: { sx: { p: 1, maxWidth: 300 } } }}
      >
        <Typography variant="body2" color="text.secondary" sx={{ mb: 0.5 }}>
          {t("misc.icon.label")}
        </Typography>
        <IconPicker type={type} value={read.data ?? null} onChange={choose} />
      </Popover>
    </>
  )
}
