// Month, week and day calendars of occurrences; loaded on first use. The
// grid is laid out in the viewer's wall time (calendarGrid.ts), entries are
// plain elements so that a month of thousands stays quick to draw.
import ChevronLeft from "@mui/icons-material/ChevronLeft"
import ChevronRight from "@mui/icons-material/ChevronRight"
import Box from "@mui/material/Box"
import Button from "@mui/material/Button"
import IconButton from "@mui/material/IconButton"
import Typography from "@mui/material/Typography"
import { useTheme } from "@mui/material/styles"
import { useEffect, useMemo, useState, type CSSProperties } from "react"
import { useI18n } from "../../i18n"
import {
  DAY_MS,
  dayOf,
  entriesByDay,
  placeTimed,
  stepAnchor,
  visibleDays,
  type CalendarDisplay,
  type CalendarEntry,
} from "./calendarGrid"

export interface EventsCalendarProps {
  entries: readonly CalendarEntry[]
  display: CalendarDisplay
  locale: string
  /** Wall time (ms as UTC) of the marked day; "now" is read from `now`. */
  selectedDay: number
  now: number
  onEventClick: (id: string) => void
  /** A wall time: the clicked day's midnight, or the clicked slot's start. */
  onCreateAt: (wall: number) => void
  onDayClick: (wall: number) => void
  /** Wall times of the first shown day's midnight and the end of the last. */
  onRangeChange: (start: number, end: number) => void
}

const HOUR_PX = 40
const MONTH_ROWS = 3

function useWindowHeight(): number {
  const [h, setH] = useState(() => (typeof window === "undefined" ? 800 : window.innerHeight))
  useEffect(() => {
    const on = () => setH(window.innerHeight)
    window.addEventListener("resize", on)
    return () => window.removeEventListener("resize", on)
  }, [])
  return h
}

function fmt(locale: string, wall: number, opts: Intl.DateTimeFormatOptions): string {
  return new Date(wall).toLocaleDateString(locale, { ...opts, timeZone: "UTC" })
}

const capital = (s: string) => s.charAt(0).toLocaleUpperCase() + s.slice(1)

function periodTitle(display: CalendarDisplay, days: number[], anchor: number, locale: string): string {
  if (display === "month") return capital(fmt(locale, anchor, { month: "long", year: "numeric" }))
  if (display === "day")
    return capital(fmt(locale, days[0], { weekday: "long", day: "numeric", month: "long", year: "numeric" }))
  const a = fmt(locale, days[0], { day: "numeric", month: "short" })
  const b = fmt(locale, days[6], { day: "numeric", month: "short", year: "numeric" })
  return `${a} – ${b}`
}

// i18n-keys: common.today, sec.events.more
export default function EventsCalendar(props: EventsCalendarProps) {
  const { entries, display, locale, selectedDay, now, onEventClick, onCreateAt, onDayClick, onRangeChange } = props
  const { t } = useI18n()
  const theme = useTheme()
  const [anchor, setAnchor] = useState(() => dayOf(selectedDay))
  const days = useMemo(() => visibleDays(display, anchor), [display, anchor])
  const first = days[0]
  const last = days[days.length - 1]
  useEffect(() => onRangeChange(first, last + DAY_MS - 1), [first, last, onRangeChange])
  const byDay = useMemo(() => entriesByDay(entries, days), [entries, days])
  const winH = useWindowHeight()

  const entryStyle: CSSProperties = {
    background: theme.palette.primary.main,
    color: theme.palette.primary.contrastText,
    borderRadius: 4,
    fontSize: 12,
    lineHeight: "18px",
    padding: "0 4px",
    overflow: "hidden",
    whiteSpace: "nowrap",
    textOverflow: "ellipsis",
    cursor: "pointer",
  }
  const today = dayOf(now)
  const dayNumber = (d: number, header = false) => {
    const selected = d === dayOf(selectedDay)
    return (
      <span
        role="link"
        data-day={new Date(d).toISOString().slice(0, 10)}
        onClick={(e) => {
          e.stopPropagation()
          onDayClick(d)
        }}
        style={{
          position: "relative",
          cursor: "pointer",
          fontWeight: selected || d === today ? 700 : 400,
          color: selected ? theme.palette.primary.main : undefined,
        }}
      >
        {header ? `${fmt(locale, d, { weekday: "short" })} ${new Date(d).getUTCDate()}` : new Date(d).getUTCDate()}
        {selected && (
          <span
            style={{
              position: "absolute",
              left: "50%",
              bottom: -8,
              width: 5,
              height: 5,
              marginLeft: -2.5,
              borderRadius: "50%",
              background: theme.palette.primary.main,
            }}
          />
        )}
      </span>
    )
  }
  const entryEl = (e: CalendarEntry, style: CSSProperties = {}) => (
    <div
      key={e.key}
      data-entry={e.key}
      title={e.title}
      style={{ ...entryStyle, ...style }}
      onClick={(ev) => {
        ev.stopPropagation()
        onEventClick(e.id)
      }}
    >
      {e.title}
    </div>
  )

  const month = () => {
    const currentMonth = new Date(anchor).getUTCMonth()
    return (
      <div style={{ display: "grid", gridTemplateColumns: "repeat(7, minmax(90px, 1fr))", minWidth: 630 }}>
        {days.slice(0, 7).map((d) => (
          <div key={`h${d}`} style={{ textAlign: "center", fontSize: 12, padding: 4, opacity: 0.7 }}>
            {fmt(locale, d, { weekday: "short" })}
          </div>
        ))}
        {days.map((d) => {
          const list = byDay.get(d) ?? []
          return (
            <div
              key={d}
              data-cell={new Date(d).toISOString().slice(0, 10)}
              onClick={() => onCreateAt(d)}
              style={{
                minHeight: 96,
                borderTop: `1px solid ${theme.palette.divider}`,
                borderLeft: `1px solid ${theme.palette.divider}`,
                padding: 2,
                opacity: new Date(d).getUTCMonth() === currentMonth ? 1 : 0.55,
                display: "flex",
                flexDirection: "column",
                gap: 2,
                minWidth: 0,
              }}
            >
              <div style={{ textAlign: "right", fontSize: 12, padding: "0 4px 6px" }}>{dayNumber(d)}</div>
              {list.slice(0, MONTH_ROWS).map((e) => entryEl(e))}
              {list.length > MONTH_ROWS && (
                <div
                  style={{ fontSize: 11, opacity: 0.8, cursor: "pointer", paddingLeft: 4 }}
                  onClick={(ev) => {
                    ev.stopPropagation()
                    onDayClick(d)
                  }}
                >
                  {t("sec.events.more", { count: list.length - MONTH_ROWS })}
                </div>
              )}
            </div>
          )
        })}
      </div>
    )
  }

  const columns = () => {
    const height = Math.max(420, Math.min(760, winH - 260))
    const cols = `48px repeat(${days.length}, minmax(${display === "day" ? 200 : 90}px, 1fr))`
    return (
      <div style={{ minWidth: display === "day" ? 250 : 680 }}>
        <div style={{ display: "grid", gridTemplateColumns: cols }}>
          <div />
          {days.map((d) => (
            <div key={d} style={{ textAlign: "center", fontSize: 13, padding: "4px 0 10px" }}>
              {dayNumber(d, true)}
              <div style={{ display: "flex", flexDirection: "column", gap: 2, marginTop: 10, padding: "0 2px" }}>
                {(byDay.get(d) ?? []).filter((e) => e.allDay).map((e) => entryEl(e))}
              </div>
            </div>
          ))}
        </div>
        <div style={{ height, overflowY: "auto" }} data-testid="calendar-hours">
          <div style={{ display: "grid", gridTemplateColumns: cols, position: "relative" }}>
            <div>
              {Array.from({ length: 24 }, (_v, h) => (
                <div
                  key={h}
                  style={{ height: HOUR_PX, fontSize: 11, opacity: 0.6, textAlign: "right", paddingRight: 4 }}
                >
                  {`${String(h).padStart(2, "0")}:00`}
                </div>
              ))}
            </div>
            {days.map((d) => (
              <div
                key={d}
                data-column={new Date(d).toISOString().slice(0, 10)}
                style={{ position: "relative", borderLeft: `1px solid ${theme.palette.divider}` }}
                onClick={(ev) => {
                  const y = ev.clientY - ev.currentTarget.getBoundingClientRect().top
                  const slot = Math.max(0, Math.min(47, Math.floor(y / (HOUR_PX / 2))))
                  onCreateAt(d + slot * 30 * 60000)
                }}
              >
                {Array.from({ length: 24 }, (_v, h) => (
                  <div key={h} style={{ height: HOUR_PX, borderTop: `1px solid ${theme.palette.divider}` }} />
                ))}
                {placeTimed(byDay.get(d) ?? [], d).map((p) =>
                  entryEl(p.entry, {
                    position: "absolute",
                    top: (p.top / 60) * HOUR_PX,
                    height: Math.max(18, (p.length / 60) * HOUR_PX - 2),
                    left: `calc(${(100 / p.lanes) * p.lane}% + 2px)`,
                    width: `calc(${100 / p.lanes}% - 4px)`,
                    whiteSpace: "normal",
                  }),
                )}
                {d === today && (
                  <div
                    data-testid="now-line"
                    style={{
                      position: "absolute",
                      left: 0,
                      right: 0,
                      top: ((now - d) / 3600000) * HOUR_PX,
                      borderTop: `2px solid ${theme.palette.error.main}`,
                      pointerEvents: "none",
                    }}
                  />
                )}
              </div>
            ))}
          </div>
        </div>
      </div>
    )
  }

  return (
    <Box data-testid="events-calendar" data-display={display}>
      <Box sx={{ display: "flex", flexWrap: "wrap", alignItems: "center", gap: 1, mb: 1 }}>
        <IconButton
          size="small"
          aria-label={t("sec.events.prev")}
          onClick={() => setAnchor(stepAnchor(display, anchor, -1))}
        >
          <ChevronLeft />
        </IconButton>
        <Button size="small" variant="outlined" onClick={() => setAnchor(dayOf(now))}>
          {t("common.today")}
        </Button>
        <IconButton
          size="small"
          aria-label={t("sec.events.next")}
          onClick={() => setAnchor(stepAnchor(display, anchor, 1))}
        >
          <ChevronRight />
        </IconButton>
        <Typography sx={{ fontWeight: 700, whiteSpace: "nowrap" }} data-testid="calendar-title">
          {periodTitle(display, days, anchor, locale)}
        </Typography>
      </Box>
      <Box sx={{ overflowX: "auto" }}>{display === "month" ? month() : columns()}</Box>
    </Box>
  )
}
