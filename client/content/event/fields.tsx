// Fields shared by the event editor, the create dialog and the occurrence
// dialog: the zone choice, the repeat rule, and date-time inputs.
import Autocomplete from "@mui/material/Autocomplete"
import Box from "@mui/material/Box"
import Checkbox from "@mui/material/Checkbox"
import FormControlLabel from "@mui/material/FormControlLabel"
import MenuItem from "@mui/material/MenuItem"
import TextField from "@mui/material/TextField"
import Typography from "@mui/material/Typography"
import { useMemo, useState } from "react"
import { useI18n } from "../../i18n"
import type { Freq, RecurrenceForm } from "./recurrence"
import { allZones, zoneLabel } from "./zones"

// i18n-keys: ed.event.zoneOther, ed.event.zone, ed.event.zoneHelp
export function TimeZoneField({
  value,
  fallback,
  instant,
  onChange,
}: {
  value: string
  fallback: string
  instant: number
  onChange: (zone: string) => void
}) {
  const { t } = useI18n()
  const [other, setOther] = useState(value !== fallback)
  const zones = useMemo(() => (other ? allZones() : []), [other])
  const at = Number.isNaN(instant) ? Date.now() : instant
  return (
    <Box>
      <FormControlLabel
        control={
          <Checkbox
            size="small"
            checked={other}
            onChange={(e) => {
              setOther(e.target.checked)
              if (!e.target.checked) onChange(fallback)
            }}
          />
        }
        label={t("ed.event.zoneOther")}
      />
      {other && (
        <Autocomplete
          size="small"
          options={zones}
          value={value}
          disableClearable
          onChange={(_e, z) => onChange(z ?? fallback)}
          getOptionLabel={(z) => `${z} · ${zoneLabel(z, at)}`}
          renderInput={(params) => (
            <TextField {...params} label={t("ed.event.zone")} helperText={t("ed.event.zoneHelp")} />
          )}
        />
      )}
    </Box>
  )
}

const FREQS: Freq[] = ["none", "daily", "weekly", "monthly", "yearly"]

// i18n-keys: ed.recurrence.*
export function RecurrenceField({
  value,
  onChange,
  minUntil,
}: {
  value: RecurrenceForm
  onChange: (form: RecurrenceForm) => void
  minUntil: string
}) {
  const { t } = useI18n()
  return (
    <Box sx={{ display: "flex", flexDirection: "column", gap: 1.5 }}>
      <TextField
        select
        size="small"
        label={t("ed.recurrence.label")}
        value={value.freq}
        onChange={(e) => onChange({ ...value, freq: e.target.value as Freq })}
        slotProps={{ htmlInput: { "data-testid": "repeat-select" } }}
      >
        {FREQS.map((f) => (
          <MenuItem key={f} value={f}>
            {t(`ed.recurrence.${f}`)}
          </MenuItem>
        ))}
      </TextField>
      {value.freq !== "none" && (
        <Box sx={{ display: "flex", flexDirection: { xs: "column", sm: "row" }, gap: 1.5 }}>
          <TextField
            size="small"
            type="number"
            label={t("ed.recurrence.every")}
            value={value.interval}
            helperText={t(`ed.recurrence.unit.${value.freq}`)}
            slotProps={{ htmlInput: { min: 1 } }}
            sx={{ width: { sm: 120 } }}
            onChange={(e) => {
              const n = Math.floor(Number(e.target.value))
              onChange({ ...value, interval: Number.isFinite(n) && n >= 1 ? n : 1 })
            }}
          />
          <TextField
            size="small"
            type="date"
            label={t("ed.recurrence.until")}
            value={value.until}
            helperText={value.until ? " " : t("ed.recurrence.forever")}
            slotProps={{ inputLabel: { shrink: true }, htmlInput: { min: minUntil } }}
            onChange={(e) => onChange({ ...value, until: e.target.value })}
          />
        </Box>
      )}
    </Box>
  )
}

/** A date, or date and time, input on the local texts of localTime.ts. */
export function LocalDateTimeField({
  label,
  value,
  onChange,
  dateOnly,
  min,
  testId,
}: {
  label: string
  value: string
  onChange: (text: string) => void
  dateOnly?: boolean
  min?: string
  testId?: string
}) {
  return (
    <TextField
      size="small"
      type={dateOnly ? "date" : "datetime-local"}
      label={label}
      value={dateOnly ? value.slice(0, 10) : value}
      onChange={(e) => {
        const v = e.target.value
        // Neither field can be emptied.
        if (v) onChange(dateOnly ? `${v}T00:00` : v)
      }}
      slotProps={{
        inputLabel: { shrink: true },
        htmlInput: { min: min ? (dateOnly ? min.slice(0, 10) : min) : undefined, "data-testid": testId },
      }}
      sx={{ flex: 1, minWidth: 200 }}
    />
  )
}

export function FieldError({ text }: { text: string | null }) {
  if (!text) return null
  return (
    <Typography variant="body2" color="error" data-testid="field-error">
      {text}
    </Typography>
  )
}
