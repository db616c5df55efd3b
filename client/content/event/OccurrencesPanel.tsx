// The dates of a series under its editor, cancelled ones included, each with
// its own actions.
import ExpandLessOutlined from "@mui/icons-material/ExpandLessOutlined"
import ExpandMoreOutlined from "@mui/icons-material/ExpandMoreOutlined"
import Box from "@mui/material/Box"
import Chip from "@mui/material/Chip"
import IconButton from "@mui/material/IconButton"
import Paper from "@mui/material/Paper"
import Typography from "@mui/material/Typography"
import { useQuery } from "@tanstack/react-query"
import { useMemo, useState } from "react"
import { useI18n } from "../../i18n"
import { useFormats } from "../../i18n/useFormats"
import { eventExceptionsQuery } from "./eventQueries"
import { OccurrenceActions } from "./occurrenceActions"
import { expandOccurrences, originalStartOf, type EventDetails, type EventRow } from "./recurrence"

const YEAR = 365 * 86_400_000

// i18n-keys: sec.events.instances, sec.events.occMoved, sec.events.occCancelled, sec.common.empty
export function OccurrencesPanel({ id, title, details }: { id: string; title: string; details: EventDetails }) {
  const { t } = useI18n()
  const f = useFormats()
  const [open, setOpen] = useState(false)
  const exceptions = useQuery({ ...eventExceptionsQuery([id]), enabled: open })
  const row: EventRow = useMemo(
    () => ({
      id,
      title,
      created_at: "",
      my_level: null,
      is_orphan: false,
      rel_kind: null,
      rel_dir: null,
      event_details: details,
    }),
    [id, title, details],
  )
  const list = useMemo(() => {
    if (!open) return []
    const from = Math.max(Date.parse(details.starts_at!), Date.now() - YEAR)
    return expandOccurrences([row], from, from + YEAR, { exceptions: exceptions.data ?? [], withCancelled: true })
  }, [open, row, details.starts_at, exceptions.data])
  const byOriginal = new Map((exceptions.data ?? []).map((x) => [Date.parse(x.originalStart), x]))
  const series = {
    id,
    title,
    rrule: details.rrule,
    timezone: details.timezone,
    is_all_day: details.is_all_day,
  }

  return (
    <Paper variant="outlined" sx={{ mb: 1.5 }} data-testid="occurrences-panel">
      <Box sx={{ display: "flex", alignItems: "center", px: 1.5, py: 0.5 }}>
        <Typography sx={{ flex: 1, fontWeight: 600 }}>{t("sec.events.instances")}</Typography>
        <IconButton size="small" aria-label={t("sec.events.instances")} onClick={() => setOpen(!open)}>
          {open ? <ExpandLessOutlined /> : <ExpandMoreOutlined />}
        </IconButton>
      </Box>
      {open && (
        <Box sx={{ px: 1.5, pb: 1 }}>
          {list.length === 0 && (
            <Typography variant="body2" color="text.secondary">
              {t("sec.common.empty")}
            </Typography>
          )}
          {list.map((occ) => {
            const x = byOriginal.get(Date.parse(originalStartOf(occ) ?? ""))
            const start = occ.event_details!.starts_at!
            return (
              <Box
                key={occ.occKey}
                data-occurrence={occ.occKey}
                sx={{ display: "flex", alignItems: "center", gap: 1, py: 0.5, borderTop: 1, borderColor: "divider" }}
              >
                <Box sx={{ flex: 1, minWidth: 0 }}>
                  <Typography
                    variant="body2"
                    sx={occ.cancelled ? { textDecoration: "line-through", color: "text.disabled" } : undefined}
                  >
                    {f.fmtDate(start, { dateStyle: "medium" })} {f.fmtTime(start, { timeStyle: "short" })}
                  </Typography>
                  {occ.title !== title && (
                    <Typography variant="caption" color="text.secondary">
                      {occ.title}
                    </Typography>
                  )}
                </Box>
                {x && !x.cancelled && <Chip size="small" label={t("sec.events.occMoved")} />}
                {x?.cancelled && <Chip size="small" color="warning" label={t("sec.events.occCancelled")} />}
                <OccurrenceActions occ={occ} series={series} seriesStart={details.starts_at} full={false} />
              </Box>
            )
          })}
        </Box>
      )}
    </Paper>
  )
}
