// The event at the top of its item page: title, times, zone, location and
// repeat rule, read and edited in place; below them the occurrences of a
// series. Its own chunk, loaded on first use.
import CheckOutlined from "@mui/icons-material/CheckOutlined"
import CloseOutlined from "@mui/icons-material/CloseOutlined"
import DeleteOutline from "@mui/icons-material/DeleteOutline"
import EditOutlined from "@mui/icons-material/EditOutlined"
import FileDownloadOutlined from "@mui/icons-material/FileDownloadOutlined"
import Box from "@mui/material/Box"
import Checkbox from "@mui/material/Checkbox"
import CircularProgress from "@mui/material/CircularProgress"
import FormControlLabel from "@mui/material/FormControlLabel"
import IconButton from "@mui/material/IconButton"
import InputAdornment from "@mui/material/InputAdornment"
import InputBase from "@mui/material/InputBase"
import Paper from "@mui/material/Paper"
import TextField from "@mui/material/TextField"
import Tooltip from "@mui/material/Tooltip"
import Typography from "@mui/material/Typography"
import { useQuery, useQueryClient } from "@tanstack/react-query"
import { useState, type ReactNode } from "react"
import { UnsavedChangesGuard } from "../../components/UnsavedChangesGuard"
import { useSaveChain } from "../../components/useSaveChain"
import { clearedFields, CLEARABLE_FIELDS } from "../../data/saveChain"
import { invalidateKeys } from "../../data/queryKeys"
import { useI18n } from "../../i18n"
import { useFormats } from "../../i18n/useFormats"
import { useTimeZone } from "../../prefs"
import type { ItemEditorProps } from "../../items/item/editorProps"
import { MoreMenu } from "../../items/sections/MoreMenu"
import { TypeIcon } from "../../items/registry/TypeIcon"
import { saveTextFile, fileNameOf } from "./download"
import { eventDetailsQuery, eventExceptionsQuery } from "./eventQueries"
import { updateEvent, type EventPatch } from "./eventsData"
import { LocalDateTimeField, RecurrenceField, TimeZoneField } from "./fields"
import { exportCalendar } from "./ics"
import { allDayTexts, datePart, fromLocalText, toLocalText } from "./localTime"
import { OccurrencesPanel } from "./OccurrencesPanel"
import { buildRrule, describeRecurrence, parseRrule, type EventDetails, type RecurrenceForm } from "./recurrence"
import { defaultEventZone, viewerZone, zoneDiffers, zoneLabel } from "./zones"

interface Fields {
  start: string
  end: string
  allDay: boolean
  zone: string
  location: string
  form: RecurrenceForm
}

function fieldsOf(d: EventDetails | null | undefined, viewer: string, fallbackZone: string): Fields {
  return {
    start: toLocalText(d?.starts_at, viewer),
    end: toLocalText(d?.ends_at, viewer),
    allDay: !!d?.is_all_day,
    zone: d?.timezone ?? fallbackZone,
    location: d?.location_text ?? "",
    form: parseRrule(d?.rrule, viewer),
  }
}

const sameForm = (a: RecurrenceForm, b: RecurrenceForm) =>
  a.freq === b.freq && a.interval === b.interval && a.until === b.until

function Action({
  label,
  disabled,
  onClick,
  children,
}: {
  label: string
  disabled: boolean
  onClick: () => void
  children: ReactNode
}) {
  return (
    <Tooltip title={label}>
      <span>
        <IconButton size="small" aria-label={label} disabled={disabled} onClick={onClick}>
          {children}
        </IconButton>
      </span>
    </Tooltip>
  )
}

function Line({ label, value }: { label: string; value: string }) {
  if (!value) return null
  return (
    <Box sx={{ display: "flex", gap: 1, py: 0.25 }}>
      <Typography variant="body2" color="text.secondary" sx={{ minWidth: 90 }}>
        {label}
      </Typography>
      <Typography variant="body2" data-testid={`event-${label}`}>
        {value}
      </Typography>
    </Box>
  )
}

// i18n-keys: ed.event.*, ed.common.*, sec.events.allDayLabel, sec.events.exportOne
export default function EventEditor({ id, type, version, title, menu, onLiveTitle, onTrash }: ItemEditorProps) {
  const { t } = useI18n()
  const f = useFormats()
  const client = useQueryClient()
  const [pref] = useTimeZone()
  const viewer = viewerZone(pref)
  const fallbackZone = defaultEventZone(pref)
  const details = useQuery(eventDetailsQuery(id))
  const stored = details.data
  const enqueue = useSaveChain(version)

  const [editing, setEditing] = useState(false)
  const [text, setText] = useState(title)
  const [seenTitle, setSeenTitle] = useState(title)
  if (seenTitle !== title) {
    setSeenTitle(title)
    setText(title)
  }
  const base = fieldsOf(stored, viewer, fallbackZone)
  const [fields, setFields] = useState<Fields>(base)
  const [seeded, setSeeded] = useState<EventDetails | null | undefined>(undefined)
  if (stored !== seeded) {
    setSeeded(stored)
    setFields(base)
  }
  const [saving, setSaving] = useState(false)

  const titleDirty = text.trim() !== title
  const recurrenceDirty = !sameForm(fields.form, base.form)
  const detailsDirty =
    fields.start !== base.start ||
    fields.end !== base.end ||
    fields.allDay !== base.allDay ||
    (!fields.allDay && fields.zone !== base.zone) ||
    (fields.location.trim() || null) !== (stored?.location_text ?? null) ||
    recurrenceDirty
  const dirty = titleDirty || detailsDirty

  const set = (patch: Partial<Fields>) => setFields((cur) => ({ ...cur, ...patch }))

  const done = () => {
    setEditing(false)
    if (!dirty) return
    const patch: EventPatch = {}
    if (titleDirty) patch.title = text.trim() || t("ed.common.untitled")
    if (detailsDirty) {
      patch.starts_at = fromLocalText(fields.start, viewer)
      patch.ends_at = fields.end ? fromLocalText(fields.end, viewer) : null
      patch.is_all_day = fields.allDay
      patch.timezone = fields.allDay ? null : fields.zone
      patch.location_text = fields.location.trim() || null
      if (recurrenceDirty) patch.rrule = buildRrule(fields.form, viewer) ?? ""
    }
    const clear = clearedFields({ ...patch }, CLEARABLE_FIELDS.update_event)
    setSaving(true)
    enqueue((v) => updateEvent(id, v, patch, clear))
      .then(() =>
        Promise.all([
          invalidateKeys(client, "eventDetails", id),
          invalidateKeys(client, "item", id),
          invalidateKeys(client, "events"),
          invalidateKeys(client, "eventRows"),
          invalidateKeys(client, "eventExceptions"),
          invalidateKeys(client, "neighborhood"),
        ]),
      )
      .catch(() => {
        // The chain has shown the toast; the edited values stay for another try.
      })
      .finally(() => setSaving(false))
  }

  const discard = () => {
    setFields(base)
    setText(title)
    onLiveTitle(title)
    setEditing(false)
  }

  const exportOne = async () => {
    if (!stored) return
    const exceptions = stored.rrule ? await client.fetchQuery(eventExceptionsQuery([id])) : []
    const row = {
      id,
      title,
      created_at: "",
      my_level: null,
      is_orphan: false,
      rel_kind: null,
      rel_dir: null,
      event_details: stored,
    }
    saveTextFile(fileNameOf(title, "event"), exportCalendar([{ row, exceptions }], viewer, Date.now()))
  }

  const allMenu = {
    toggles: menu.toggles,
    actions: [
      ...menu.actions,
      { key: "ics", label: t("sec.events.exportOne"), icon: <FileDownloadOutlined />, run: () => void exportOne() },
      { key: "trash", label: t("ed.common.trash"), icon: <DeleteOutline />, danger: true, run: onTrash },
    ],
  }

  const startMs = stored?.starts_at ? Date.parse(stored.starts_at) : NaN
  const showZone = !!stored && !stored.is_all_day && zoneDiffers(stored.timezone, viewer, startMs)
  const when = (iso: string | null | undefined) => {
    if (!iso) return ""
    const text = stored?.is_all_day
      ? f.fmtDate(iso, { day: "numeric", month: "short", year: "numeric" })
      : `${f.fmtDate(iso, { dateStyle: "medium" })} ${f.fmtTime(iso, { timeStyle: "short" })}`
    return showZone ? `${text} · ${zoneLabel(stored.timezone!, startMs)}` : text
  }
  const editStartMs = Date.parse(fromLocalText(fields.start, viewer) ?? "")

  return (
    <>
      <UnsavedChangesGuard dirty={dirty && editing} message={t("ed.event.unsaved")} />
      <Paper variant="outlined" sx={{ p: 1, mb: 1.5 }} data-testid="event-editor">
        <Box sx={{ display: "flex", alignItems: "center", gap: 0.5, minHeight: 40 }}>
          {editing ? (
            <InputBase
              autoFocus
              fullWidth
              value={text}
              placeholder={t("ed.common.untitledPh")}
              inputProps={{ maxLength: 300, "aria-label": t("sec.common.nameLabel") }}
              startAdornment={
                <InputAdornment position="start">
                  <TypeIcon type={type} color="action" />
                </InputAdornment>
              }
              onChange={(e) => {
                setText(e.target.value)
                onLiveTitle(e.target.value)
              }}
              onKeyDown={(e) => {
                if (e.key === "Enter") (e.target as HTMLInputElement).blur()
              }}
              sx={{ flex: 1, fontSize: "1.25rem", fontWeight: 600 }}
            />
          ) : (
            <Box sx={{ flex: 1, minWidth: 0, display: "flex", alignItems: "center", gap: 1 }}>
              <TypeIcon type={type} color="action" />
              <Typography component="h1" data-testid="item-title" sx={{ fontSize: "1.25rem", fontWeight: 600 }}>
                {text || t("ed.common.untitled")}
              </Typography>
            </Box>
          )}
          <MoreMenu toggles={allMenu.toggles} actions={allMenu.actions} />
          <Action label={t("common.edit")} disabled={editing} onClick={() => setEditing(true)}>
            <EditOutlined fontSize="small" />
          </Action>
          <Action label={t("common.discard")} disabled={!dirty} onClick={discard}>
            <CloseOutlined fontSize="small" />
          </Action>
          <Action label={t("common.done")} disabled={!(editing || dirty) || saving} onClick={done}>
            {saving ? <CircularProgress size={18} /> : <CheckOutlined fontSize="small" />}
          </Action>
        </Box>
        <Box sx={{ pl: 4.5, pt: 1, display: "flex", flexDirection: "column", gap: 1.5 }}>
          {editing ? (
            <>
              <FormControlLabel
                control={
                  <Checkbox
                    size="small"
                    checked={fields.allDay}
                    onChange={(e) =>
                      set({ allDay: e.target.checked, ...allDayTexts(fields.start, fields.end, e.target.checked) })
                    }
                  />
                }
                label={t("sec.events.allDayLabel")}
              />
              <Box sx={{ display: "flex", flexWrap: "wrap", gap: 1.5 }}>
                <LocalDateTimeField
                  label={t("ed.event.start")}
                  value={fields.start}
                  dateOnly={fields.allDay}
                  testId="event-start"
                  onChange={(v) => set({ start: v, end: !fields.end || fields.end < v ? v : fields.end })}
                />
                <LocalDateTimeField
                  label={t("ed.event.end")}
                  value={fields.end}
                  dateOnly={fields.allDay}
                  min={fields.start}
                  testId="event-end"
                  onChange={(v) => set({ end: v })}
                />
              </Box>
              {!fields.allDay && (
                <TimeZoneField
                  value={fields.zone}
                  fallback={fallbackZone}
                  instant={editStartMs}
                  onChange={(z) => set({ zone: z })}
                />
              )}
              <TextField
                size="small"
                label={t("ed.event.locationText")}
                value={fields.location}
                onChange={(e) => set({ location: e.target.value })}
              />
              <RecurrenceField
                value={fields.form}
                minUntil={datePart(fields.start)}
                onChange={(form) => set({ form })}
              />
            </>
          ) : (
            <Box>
              <Line label={t("ed.event.start")} value={when(stored?.starts_at)} />
              <Line label={t("ed.event.end")} value={when(stored?.ends_at)} />
              <Line label={t("ed.event.location")} value={stored?.location_text ?? ""} />
              {stored?.rrule && <Line label={t("ed.event.recurrence")} value={describeRecurrence(base.form, t)} />}
            </Box>
          )}
        </Box>
      </Paper>
      {stored?.rrule && stored.starts_at && <OccurrencesPanel id={id} title={title} details={stored} />}
    </>
  )
}
