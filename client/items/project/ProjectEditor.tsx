// The project at the top of its item page: the title card, and under it the
// start and end dates, saved as soon as one is picked.
import EditCalendarOutlined from "@mui/icons-material/EditCalendarOutlined"
import Box from "@mui/material/Box"
import IconButton from "@mui/material/IconButton"
import Tooltip from "@mui/material/Tooltip"
import Typography from "@mui/material/Typography"
import { useQuery, useQueryClient } from "@tanstack/react-query"
import { useState } from "react"
import { DateField } from "../../components/DateField"
import type { AccessLevel } from "../../data/levels"
import { setProjectDates } from "../../data/projects"
import { invalidateKeys, queryKey } from "../../data/queryKeys"
import { readProjectDates } from "../../data/tables"
import { useI18n } from "../../i18n"
import { useFormats } from "../../i18n/useFormats"
import type { ItemEditorProps } from "../item/editorProps"
import { SimpleTitleEditor } from "../item/SimpleTitleEditor"
import { IconChooser } from "./IconChooser"
import { dayDate, dayText, rangeOf, withEnd, withStart, type DateRange } from "./projectDates"

const DAY: Intl.DateTimeFormatOptions = { day: "numeric", month: "short", year: "numeric" }

function canEdit(level: AccessLevel | null): boolean {
  return level === "owner" || level === "editor"
}

function ProjectDates({ id, level }: { id: string; level: AccessLevel | null }) {
  const { t } = useI18n()
  const { fmtDate } = useFormats()
  const client = useQueryClient()
  const read = useQuery({ queryKey: queryKey("projectDates", id), queryFn: () => readProjectDates(id) })
  const [editing, setEditing] = useState(false)
  // What the fields hold; a failed save leaves it as typed, the next read shows what is stored.
  const [typed, setTyped] = useState<DateRange | null>(null)
  const stored = rangeOf(read.data)
  const shown = typed ?? stored

  const save = (next: DateRange) => {
    setTyped(next)
    setProjectDates(id, next.start, next.end)
      .then(async () => {
        await Promise.all([invalidateKeys(client, "projectDates", id), invalidateKeys(client, "projectDatesFor")])
        setTyped(null)
      })
      .catch(() => undefined)
  }

  const line = (label: string, day: string | null) => {
    const d = dayDate(day)
    return (
      d && (
        <Typography variant="body2" color="text.secondary">
          {label}: {fmtDate(d, DAY)}
        </Typography>
      )
    )
  }

  return (
    <Box sx={{ display: "flex", alignItems: "flex-start", gap: 1 }} data-testid="project-dates">
      {editing ? (
        <Box sx={{ flex: 1, display: "flex", flexDirection: { xs: "column", sm: "row" }, gap: 1 }}>
          <DateField
            label={t("misc.project.start")}
            value={dayDate(shown.start)}
            onChange={(d) => save(withStart(shown, dayText(d)))}
            fullWidth
          />
          <DateField
            label={t("misc.project.end")}
            value={dayDate(shown.end)}
            min={dayDate(shown.start)}
            onChange={(d) => save(withEnd(shown, dayText(d)))}
            fullWidth
          />
        </Box>
      ) : (
        <Box sx={{ flex: 1 }}>
          {line(t("misc.project.start"), shown.start)}
          {line(t("misc.project.end"), shown.end)}
        </Box>
      )}
      {canEdit(level) && (
        <Tooltip title={t("misc.project.editDates")}>
          <IconButton
            size="small"
            aria-label={t("misc.project.editDates")}
            aria-pressed={editing}
            onClick={() => setEditing((e) => !e)}
          >
            <EditCalendarOutlined fontSize="small" />
          </IconButton>
        </Tooltip>
      )}
    </Box>
  )
}

export default function ProjectEditor(props: ItemEditorProps) {
  return (
    <SimpleTitleEditor {...props} icon={<IconChooser id={props.id} type="project" level={props.level} />}>
      <ProjectDates id={props.id} level={props.level} />
      {props.children}
    </SimpleTitleEditor>
  )
}
