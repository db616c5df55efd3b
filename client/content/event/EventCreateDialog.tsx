// The "New event" dialog of the events page and its calendar.
import Button from "@mui/material/Button"
import Checkbox from "@mui/material/Checkbox"
import DialogActions from "@mui/material/DialogActions"
import DialogContent from "@mui/material/DialogContent"
import DialogTitle from "@mui/material/DialogTitle"
import FormControlLabel from "@mui/material/FormControlLabel"
import TextField from "@mui/material/TextField"
import { useState } from "react"
import { userErrorText } from "../../components/errorText"
import { useToast } from "../../components/ToastHost"
import { useI18n } from "../../i18n"
import { useTimeZone } from "../../prefs"
import { AppDialog } from "../../shell/AppDialog"
import { createEvent } from "./eventsData"
import { FieldError, LocalDateTimeField, RecurrenceField, TimeZoneField } from "./fields"
import { addMinutes, allDayTexts, datePart, fromLocalText, toLocalText } from "./localTime"
import { buildRrule, EMPTY_FORM, type RecurrenceForm } from "./recurrence"
import { defaultEventZone, viewerZone } from "./zones"

// i18n-keys: sec.events.createTitle, sec.events.allDayLabel, sec.events.start, sec.events.end, sec.events.location, sec.events.locationHelp, sec.common.create
export function EventCreateDialog({
  at,
  onClose,
  onCreated,
}: {
  /** The instant the new event starts at; now when not given. */
  at: number | null
  onClose: () => void
  onCreated: (id: string) => void
}) {
  const { t } = useI18n()
  const toast = useToast()
  const [pref] = useTimeZone()
  const viewer = viewerZone(pref)
  const fallbackZone = defaultEventZone(pref)
  const initial = toLocalText(Math.floor((at ?? Date.now()) / 60000) * 60000, viewer)
  const [name, setName] = useState("")
  const [allDay, setAllDay] = useState(false)
  const [start, setStart] = useState(initial)
  const [end, setEnd] = useState(addMinutes(initial, 60))
  const [location, setLocation] = useState("")
  const [zone, setZone] = useState(fallbackZone)
  const [form, setForm] = useState<RecurrenceForm>(EMPTY_FORM)
  const [busy, setBusy] = useState(false)
  const [error, setError] = useState<string | null>(null)

  const create = async () => {
    setBusy(true)
    setError(null)
    try {
      const id = await createEvent({
        title: name.trim(),
        starts_at: fromLocalText(start, viewer)!,
        ends_at: end ? fromLocalText(end, viewer) : null,
        location_text: location.trim() || null,
        is_all_day: allDay,
        rrule: buildRrule(form, viewer),
        timezone: allDay ? null : zone,
      })
      onClose()
      onCreated(id)
    } catch (e) {
      toast(userErrorText(e), "error")
      setError(userErrorText(e))
    } finally {
      setBusy(false)
    }
  }

  return (
    <AppDialog open onClose={onClose} maxWidth="xs" fullWidth>
      <DialogTitle>{t("sec.events.createTitle")}</DialogTitle>
      <DialogContent sx={{ display: "flex", flexDirection: "column", gap: 2, pt: "8px !important" }}>
        <TextField
          autoFocus
          size="small"
          label={t("sec.common.nameLabel")}
          value={name}
          onChange={(e) => setName(e.target.value)}
          slotProps={{ htmlInput: { maxLength: 300, "data-testid": "event-name" } }}
        />
        <FormControlLabel
          control={
            <Checkbox
              size="small"
              checked={allDay}
              onChange={(e) => {
                const next = allDayTexts(start, end, e.target.checked)
                setAllDay(e.target.checked)
                setStart(next.start)
                setEnd(next.end)
              }}
            />
          }
          label={t("sec.events.allDayLabel")}
        />
        <LocalDateTimeField
          label={t("sec.events.start")}
          value={start}
          dateOnly={allDay}
          testId="create-start"
          onChange={(v) => {
            setStart(v)
            setEnd(allDay ? v : addMinutes(v, 60))
          }}
        />
        <LocalDateTimeField
          label={t("sec.events.end")}
          value={end}
          dateOnly={allDay}
          testId="create-end"
          onChange={setEnd}
        />
        <TextField
          size="small"
          label={t("sec.events.location")}
          helperText={t("sec.events.locationHelp")}
          value={location}
          onChange={(e) => setLocation(e.target.value)}
        />
        {!allDay && (
          <TimeZoneField
            value={zone}
            fallback={fallbackZone}
            instant={Date.parse(fromLocalText(start, viewer) ?? "")}
            onChange={setZone}
          />
        )}
        <RecurrenceField value={form} onChange={setForm} minUntil={datePart(start)} />
        <FieldError text={error} />
      </DialogContent>
      <DialogActions>
        <Button onClick={onClose}>{t("common.cancel")}</Button>
        <Button variant="contained" disabled={!name.trim() || !start || busy} onClick={() => void create()}>
          {t("sec.common.create")}
        </Button>
      </DialogActions>
    </AppDialog>
  )
}
