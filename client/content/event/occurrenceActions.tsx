// What can be done to one occurrence of a series: move it, cancel or restore
// it, or change it and everything after it (a split). Used by the list rows
// of the events page and by the occurrences panel of the event's page.
import MoreHorizOutlined from "@mui/icons-material/MoreHorizOutlined"
import Button from "@mui/material/Button"
import DialogActions from "@mui/material/DialogActions"
import DialogContent from "@mui/material/DialogContent"
import DialogTitle from "@mui/material/DialogTitle"
import IconButton from "@mui/material/IconButton"
import Menu from "@mui/material/Menu"
import MenuItem from "@mui/material/MenuItem"
import TextField from "@mui/material/TextField"
import Tooltip from "@mui/material/Tooltip"
import Typography from "@mui/material/Typography"
import { useQueryClient } from "@tanstack/react-query"
import { useState } from "react"
import { userErrorText } from "../../components/errorText"
import { useToast } from "../../components/ToastHost"
import { invalidateKeys } from "../../data/queryKeys"
import { useI18n } from "../../i18n"
import { useTimeZone } from "../../prefs"
import { AppDialog } from "../../shell/AppDialog"
import { cancelInstance, restoreInstance, setInstance, splitSeries, updateEvent } from "./eventsData"
import { FieldError, LocalDateTimeField } from "./fields"
import { fromLocalText, toLocalText } from "./localTime"
import { cutRuleBefore, isFirstOccurrence, originalStartOf, type EventRow, type Occurrence } from "./recurrence"
import { viewerZone } from "./zones"

/** After any write to events: every read that shows them. */
export function useEventsStale() {
  const client = useQueryClient()
  return () =>
    Promise.all([
      invalidateKeys(client, "events"),
      invalidateKeys(client, "eventRows"),
      invalidateKeys(client, "eventsForHost"),
      invalidateKeys(client, "eventExceptions"),
      invalidateKeys(client, "eventDetails"),
      invalidateKeys(client, "hostCounts"),
    ])
}

export interface Series {
  id: string
  title: string | null
  rrule: string | null
  timezone: string | null
  is_all_day: boolean
}

export function seriesOf(row: EventRow): Series {
  const d = row.event_details
  return {
    id: row.id,
    title: row.title,
    rrule: d?.rrule ?? null,
    timezone: d?.timezone ?? null,
    is_all_day: d?.is_all_day ?? false,
  }
}

// i18n-keys: sec.events.occTitle, sec.events.occTitleFollowing, sec.events.occHint, sec.events.occHintFollowing
export function OccurrenceDialog({
  mode,
  series,
  originalStart,
  start,
  end,
  title,
  onClose,
  onSaved,
}: {
  mode: "one" | "following"
  series: Series
  originalStart: string
  start: string
  end: string | null
  title: string | null
  onClose: () => void
  onSaved: () => void
}) {
  const { t } = useI18n()
  const toast = useToast()
  const [pref] = useTimeZone()
  const zone = viewerZone(pref)
  const [name, setName] = useState(title ?? series.title ?? "")
  const [from, setFrom] = useState(toLocalText(start, zone))
  const [to, setTo] = useState(toLocalText(end, zone))
  const [busy, setBusy] = useState(false)
  const [error, setError] = useState<string | null>(null)

  const save = async () => {
    const trimmed = name.trim()
    const sendTitle = trimmed && trimmed !== series.title ? trimmed : null
    const startsAt = fromLocalText(from, zone)!
    const endsAt = to ? fromLocalText(to, zone) : null
    setBusy(true)
    try {
      if (mode === "following" && series.rrule) {
        await splitSeries(series.id, {
          at: originalStart,
          oldRule: cutRuleBefore(series, originalStart),
          newRule: series.rrule,
          starts_at: startsAt,
          ends_at: endsAt,
          title: sendTitle,
        })
      } else {
        const clear = [...(endsAt === null ? ["ends_at"] : []), ...(sendTitle === null ? ["title"] : [])]
        await setInstance(
          series.id,
          originalStart,
          { starts_at: startsAt, ends_at: endsAt, title: sendTitle, location_text: null },
          clear,
        )
      }
      onClose()
      onSaved()
    } catch (e) {
      setError(userErrorText(e))
      toast(userErrorText(e), "error")
    } finally {
      setBusy(false)
    }
  }

  return (
    <AppDialog open onClose={onClose} maxWidth="xs" fullWidth>
      <DialogTitle>{t(mode === "one" ? "sec.events.occTitle" : "sec.events.occTitleFollowing")}</DialogTitle>
      <DialogContent sx={{ display: "flex", flexDirection: "column", gap: 2, pt: "8px !important" }}>
        <Typography variant="body2" color="text.secondary">
          {t(mode === "one" ? "sec.events.occHint" : "sec.events.occHintFollowing")}
        </Typography>
        <TextField
          size="small"
          label={t("sec.common.nameLabel")}
          value={name}
          onChange={(e) => setName(e.target.value)}
          slotProps={{ htmlInput: { maxLength: 300 } }}
        />
        <LocalDateTimeField label={t("sec.events.start")} value={from} onChange={setFrom} testId="occ-start" />
        <TextField
          size="small"
          type="datetime-local"
          label={t("sec.events.end")}
          value={to}
          onChange={(e) => setTo(e.target.value)}
          slotProps={{ inputLabel: { shrink: true }, htmlInput: { min: from, "data-testid": "occ-end" } }}
        />
        <FieldError text={error} />
      </DialogContent>
      <DialogActions>
        <Button onClick={onClose}>{t("common.cancel")}</Button>
        <Button variant="contained" disabled={!from || busy} onClick={() => void save()}>
          {t("common.save")}
        </Button>
      </DialogActions>
    </AppDialog>
  )
}

// i18n-keys: sec.events.occActions, sec.events.occRestore, sec.events.occEdit, sec.events.occEditFollowing, sec.events.occCancel, sec.events.occCancelFollowing
/** The "This occurrence" button with its menu; `full` adds the "this and following" entries. */
export function OccurrenceActions({
  occ,
  series,
  seriesStart,
  full,
}: {
  occ: Occurrence
  series: Series
  seriesStart: string | null
  full: boolean
}) {
  const { t } = useI18n()
  const toast = useToast()
  const stale = useEventsStale()
  const [anchor, setAnchor] = useState<HTMLElement | null>(null)
  const [dialog, setDialog] = useState<"one" | "following" | null>(null)
  const original = originalStartOf(occ)
  if (!original) return null
  const first = isFirstOccurrence(occ, seriesStart)

  const run = async (write: () => Promise<unknown>) => {
    try {
      await write()
      setAnchor(null)
      await stale()
    } catch (e) {
      toast(userErrorText(e), "error")
    }
  }

  const items = occ.cancelled
    ? [
        <MenuItem key="restore" onClick={() => void run(() => restoreInstance(series.id, original))}>
          {t("sec.events.occRestore")}
        </MenuItem>,
      ]
    : [
        <MenuItem
          key="edit"
          onClick={() => {
            setAnchor(null)
            setDialog("one")
          }}
        >
          {t("sec.events.occEdit")}
        </MenuItem>,
        full && !first && (
          <MenuItem
            key="editFollowing"
            onClick={() => {
              setAnchor(null)
              setDialog("following")
            }}
          >
            {t("sec.events.occEditFollowing")}
          </MenuItem>
        ),
        <MenuItem key="cancel" onClick={() => void run(() => cancelInstance(series.id, original))}>
          {t("sec.events.occCancel")}
        </MenuItem>,
        full && !first && (
          <MenuItem
            key="cancelFollowing"
            onClick={() => void run(() => updateEvent(series.id, null, { rrule: cutRuleBefore(series, original) }, []))}
          >
            {t("sec.events.occCancelFollowing")}
          </MenuItem>
        ),
      ].filter(Boolean)

  return (
    <>
      <Tooltip title={t("sec.events.occActions")}>
        <IconButton
          size="small"
          aria-label={t("sec.events.occActions")}
          data-occ={occ.occKey}
          onClick={(e) => {
            e.stopPropagation()
            setAnchor(e.currentTarget)
          }}
        >
          <MoreHorizOutlined fontSize="small" />
        </IconButton>
      </Tooltip>
      <Menu anchorEl={anchor} open={!!anchor} onClose={() => setAnchor(null)} onClick={(e) => e.stopPropagation()}>
        {items}
      </Menu>
      {dialog && (
        // React passes clicks out of the dialog's portal to the row, which would open the event's page.
        <span onClick={(e) => e.stopPropagation()}>
          <OccurrenceDialog
            mode={dialog}
            series={series}
            originalStart={original}
            start={occ.event_details!.starts_at!}
            end={occ.event_details!.ends_at}
            title={occ.title !== series.title ? occ.title : null}
            onClose={() => setDialog(null)}
            onSaved={() => void stale()}
          />
        </span>
      )}
    </>
  )
}
