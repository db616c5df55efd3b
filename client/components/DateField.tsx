import { AdapterDayjs } from "@mui/x-date-pickers/AdapterDayjs"
import { DatePicker } from "@mui/x-date-pickers/DatePicker"
import { DateTimePicker } from "@mui/x-date-pickers/DateTimePicker"
import { LocalizationProvider } from "@mui/x-date-pickers/LocalizationProvider"
import type { PickersActionBarAction } from "@mui/x-date-pickers/PickersActionBar"
import dayjs, { type Dayjs } from "dayjs"
import { useEffect, useMemo, useRef, useState, type ReactNode } from "react"
import { useI18n } from "../i18n"
import { pickerLocale } from "./dateLocale"

export interface DateFieldProps {
  label: string
  value: Date | null | undefined
  onChange: (value: Date | null) => void
  withTime?: boolean
  clearable?: boolean
  min?: Date | null
  max?: Date | null
  size?: "small" | "medium"
  fullWidth?: boolean
  helperText?: ReactNode
  disabled?: boolean
}

const toDayjs = (d: Date | null | undefined): Dayjs | null => (d && !Number.isNaN(d.getTime()) ? dayjs(d) : null)
const stamp = (d: Date | null | undefined): number | null => (d && !Number.isNaN(d.getTime()) ? d.getTime() : null)

/** Date, or date and time, picker in the calendar of the interface language. */
export function DateField({
  label,
  value,
  onChange,
  withTime = false,
  clearable = true,
  min,
  max,
  size = "small",
  fullWidth,
  helperText,
  disabled,
}: DateFieldProps) {
  const { lang } = useI18n()
  const locale = useMemo(() => pickerLocale(lang), [lang])

  // The field holds half-typed (invalid) dates of its own; the caller only
  // hears about complete dates and clearing, and an unchanged value coming
  // back from the caller must not wipe what is being typed.
  const [inner, setInner] = useState<Dayjs | null>(() => toDayjs(value))
  const sent = useRef<number | null>(stamp(value))
  useEffect(() => {
    const outside = stamp(value)
    if (outside === sent.current) return
    sent.current = outside
    setInner(toDayjs(value))
  }, [value])

  const handleChange = (v: Dayjs | null) => {
    setInner(v)
    if (v === null) {
      sent.current = null
      onChange(null)
    } else if (v.isValid()) {
      const d = v.toDate()
      sent.current = d.getTime()
      onChange(d)
    }
  }

  const actions: PickersActionBarAction[] = clearable ? ["clear", "accept", "cancel"] : ["accept", "cancel"]
  const common = {
    label,
    value: inner,
    onChange: handleChange,
    disabled,
    slotProps: {
      field: { clearable },
      actionBar: { actions },
      textField: { size, fullWidth, helperText },
    },
  }
  return (
    <LocalizationProvider
      dateAdapter={AdapterDayjs}
      adapterLocale={locale.adapterLocale}
      localeText={locale.localeText}
    >
      {withTime ? (
        <DateTimePicker {...common} minDateTime={toDayjs(min) ?? undefined} maxDateTime={toDayjs(max) ?? undefined} />
      ) : (
        <DatePicker {...common} minDate={toDayjs(min) ?? undefined} maxDate={toDayjs(max) ?? undefined} />
      )}
    </LocalizationProvider>
  )
}
