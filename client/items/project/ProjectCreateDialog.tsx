// "New project": a name, optional dates (the end not before the start) and an icon.
import Box from "@mui/material/Box"
import Typography from "@mui/material/Typography"
import TextField from "@mui/material/TextField"
import { useQueryClient } from "@tanstack/react-query"
import { useRef, useState } from "react"
import { DateField } from "../../components/DateField"
import { createItem } from "../../data/items"
import { setItemIcon, setProjectDates, type ContainerIcon } from "../../data/projects"
import { invalidateKeys } from "../../data/queryKeys"
import { useI18n } from "../../i18n"
import { invalidateSection, type CreateDialogProps } from "../registry"
import { AddDialog, NAME_MAX } from "../sections/AddDialog"
import { IconPicker } from "./IconChooser"
import { submitOnEnter } from "./submitOnEnter"
import { dayDate, dayText, withEnd, withStart, type DateRange } from "./projectDates"

const NO_DATES: DateRange = { start: null, end: null }

export default function ProjectCreateDialog({ open, onClose, title, type }: CreateDialogProps) {
  const { t } = useI18n()
  const client = useQueryClient()
  const [name, setName] = useState("")
  const [dates, setDates] = useState<DateRange>(NO_DATES)
  const [icon, setIcon] = useState<ContainerIcon | null>(null)
  // The project made by an Add whose dates or icon then failed: another Add only sets those.
  const made = useRef<string | null>(null)
  const trimmed = name.trim()

  const submit = async () => {
    let id = made.current
    if (id === null) {
      id = await createItem("project", trimmed)
      made.current = id
      await invalidateSection(client, "project")
    }
    if (dates.start !== null || dates.end !== null) {
      await setProjectDates(id, dates.start, dates.end)
      await invalidateKeys(client, "projectDatesFor")
    }
    if (icon !== null) {
      await setItemIcon(id, icon)
      await invalidateSection(client, "project")
    }
    made.current = null
  }
  const close = () => {
    made.current = null
    setName("")
    setDates(NO_DATES)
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
      <Box sx={{ display: "flex", gap: 1, mt: 2 }} data-testid="project-create-dates">
        <DateField
          label={t("sec.common.dateFrom")}
          value={dayDate(dates.start)}
          onChange={(d) => setDates((r) => withStart(r, dayText(d)))}
          fullWidth
        />
        <DateField
          label={t("sec.common.dateTo")}
          value={dayDate(dates.end)}
          min={dayDate(dates.start)}
          onChange={(d) => setDates((r) => withEnd(r, dayText(d)))}
          fullWidth
        />
      </Box>
      <Typography variant="body2" color="text.secondary" sx={{ mt: 2, mb: 0.5 }}>
        {t("misc.icon.label")}
      </Typography>
      <IconPicker type="project" value={icon} onChange={setIcon} />
    </AddDialog>
  )
}
