// The events section: upcoming occurrences grouped by day, or a month, week
// or day calendar; new events, calendar files in and out.
import AddOutlined from "@mui/icons-material/AddOutlined"
import FileDownloadOutlined from "@mui/icons-material/FileDownloadOutlined"
import FileUploadOutlined from "@mui/icons-material/FileUploadOutlined"
import Box from "@mui/material/Box"
import Button from "@mui/material/Button"
import Chip from "@mui/material/Chip"
import IconButton from "@mui/material/IconButton"
import MenuItem from "@mui/material/MenuItem"
import Paper from "@mui/material/Paper"
import Select from "@mui/material/Select"
import TextField from "@mui/material/TextField"
import Tooltip from "@mui/material/Tooltip"
import Typography from "@mui/material/Typography"
import { useQuery } from "@tanstack/react-query"
import { lazy, Suspense, useCallback, useMemo, useRef, useState } from "react"
import { useNavigate } from "react-router"
import { userErrorText } from "../../components/errorText"
import { useToast } from "../../components/ToastHost"
import { useI18n } from "../../i18n"
import { useFormats } from "../../i18n/useFormats"
import { eventDisplayKey, usePref, useTimeZone } from "../../prefs"
import { useHeader } from "../../shell/HeaderProvider"
import type { CalendarDisplay, CalendarEntry } from "./calendarGrid"
import { fileNameOf, saveTextFile } from "./download"
import { EventCreateDialog } from "./EventCreateDialog"
import { eventExceptionsQuery, eventsQuery } from "./eventQueries"
import { cancelInstance, createEvent, setInstance } from "./eventsData"
import { exportCalendar, importProblem, parseCalendar } from "./ics"
import { OccurrenceActions, seriesOf, useEventsStale } from "./occurrenceActions"
import { expandOccurrences, type EventRow, type Occurrence } from "./recurrence"
import { defaultEventZone, instantFromWallTime, viewerZone, wallTimeAsUtc, zoneDiffers, zoneLabel } from "./zones"

const EventsCalendar = lazy(() => import("./EventsCalendar"))

type Display = "list" | CalendarDisplay
const DISPLAYS: Display[] = ["list", "month", "week", "day"]
const PAGE = 24
const DAY = 86_400_000
const HOUR = 3_600_000

const endOf = (o: Occurrence) => Date.parse(o.event_details!.ends_at ?? o.event_details!.starts_at!)

function byStart(a: Occurrence, b: Occurrence) {
  const x = a.event_details!.starts_at!
  const y = b.event_details!.starts_at!
  return x < y ? -1 : x > y ? 1 : 0
}

/** One occurrence as a list row. */
function OccurrenceRow({ occ, series, now }: { occ: Occurrence; series: EventRow; now: number }) {
  const { t } = useI18n()
  const f = useFormats()
  const [pref] = useTimeZone()
  const navigate = useNavigate()
  const d = occ.event_details!
  const start = Date.parse(d.starts_at!)
  const end = endOf(occ)
  const time = d.is_all_day
    ? t("common.allDay")
    : d.ends_at
      ? `${f.fmtTime(d.starts_at, { timeStyle: "short" })} – ${f.fmtTime(d.ends_at, { timeStyle: "short" })}`
      : f.fmtTime(d.starts_at, { timeStyle: "short" })
  const zoned = !d.is_all_day && zoneDiffers(d.timezone, viewerZone(pref), start)
  const canAct = occ.recurring && (occ.my_level === "owner" || occ.my_level === "editor")
  return (
    <Box
      data-occ-row={occ.occKey}
      onClick={() => void navigate(`/item/${occ.id}`)}
      sx={{
        display: "flex",
        alignItems: "center",
        gap: 1,
        px: 1,
        py: 0.5,
        cursor: "pointer",
        opacity: end < now ? 0.5 : 1,
        "&:hover": { bgcolor: "action.hover" },
      }}
    >
      <Typography
        variant="caption"
        sx={{ minWidth: 92, fontVariantNumeric: "tabular-nums", whiteSpace: "nowrap" }}
        data-testid="occ-time"
      >
        {time}
        {zoned && <span style={{ opacity: 0.8 }}> · {zoneLabel(d.timezone!, start)}</span>}
      </Typography>
      <Typography
        variant="body2"
        sx={{
          flex: 1,
          minWidth: 0,
          ...(occ.cancelled ? { textDecoration: "line-through", color: "text.disabled" } : {}),
        }}
      >
        {occ.title || t("sec.common.noName")}
      </Typography>
      {start <= now && now <= end && <Chip size="small" color="success" label={t("sec.events.now")} />}
      {canAct && (
        <OccurrenceActions
          occ={occ}
          series={seriesOf(series)}
          seriesStart={series.event_details?.starts_at ?? null}
          full
        />
      )}
    </Box>
  )
}

function DayHeader({ instant }: { instant: string }) {
  const f = useFormats()
  return (
    <Box
      data-day-header
      sx={{
        display: "flex",
        justifyContent: "space-between",
        px: 1,
        py: 0.5,
        bgcolor: "action.hover",
        borderBottom: 1,
        borderColor: "divider",
      }}
    >
      <Typography variant="body2" sx={{ fontWeight: 700, textTransform: "capitalize" }}>
        {f.fmtDate(instant, { weekday: "long" })}
      </Typography>
      <Typography variant="body2" color="text.secondary" sx={{ fontWeight: 700 }}>
        {f.fmtDate(instant, { day: "numeric", month: "long", year: "numeric" })}
      </Typography>
    </Box>
  )
}

function GroupedList({
  list,
  rows,
  zone,
  now,
}: {
  list: Occurrence[]
  rows: Map<string, EventRow>
  zone: string
  now: number
}) {
  let lastDay = ""
  return (
    <Box>
      {list.map((o) => {
        const day = new Date(wallTimeAsUtc(zone, Date.parse(o.event_details!.starts_at!))).toISOString().slice(0, 10)
        const header = day !== lastDay
        lastDay = day
        return (
          <Box key={o.occKey}>
            {header && <DayHeader instant={o.event_details!.starts_at!} />}
            <OccurrenceRow occ={o} series={rows.get(o.id)!} now={now} />
          </Box>
        )
      })}
    </Box>
  )
}

// i18n-keys: sections.event, sec.events.*, sec.common.searchPlaceholder, sec.common.notFound
export function EventsPage() {
  const { t } = useI18n()
  const f = useFormats()
  const toast = useToast()
  const navigate = useNavigate()
  const stale = useEventsStale()
  const [pref] = useTimeZone()
  const zone = viewerZone(pref)
  const [display, setDisplay] = usePref<Display>(eventDisplayKey("page"), "list")
  const [search, setSearch] = useState("")
  const [pages, setPages] = useState(1)
  const [createAt, setCreateAt] = useState<number | null | undefined>(undefined)
  const [range, setRange] = useState<[number, number] | null>(null)
  const [selectedDay, setSelectedDay] = useState(() => Math.floor(wallTimeAsUtc(zone, Date.now()) / DAY) * DAY)
  const fileInput = useRef<HTMLInputElement>(null)
  const name = t("sections.event")
  useHeader(() => ({ crumbs: [{ label: "kelvoria", to: "/" }, { label: name }] }), [name])

  const events = useQuery(eventsQuery(false))
  const rows = useMemo(() => events.data ?? [], [events.data])
  const byId = useMemo(() => new Map(rows.map((r) => [r.id, r])), [rows])
  const seriesIds = useMemo(() => rows.filter((r) => r.event_details?.rrule).map((r) => r.id), [rows])
  const exceptions = useQuery(eventExceptionsQuery(seriesIds))
  const ready = events.isSuccess && (seriesIds.length === 0 || exceptions.isSuccess)
  const now = Date.now()
  const needle = search.trim().toLocaleLowerCase()
  const matches = (o: Occurrence) => !needle || (o.title ?? "").toLocaleLowerCase().includes(needle)

  const list = useMemo(() => {
    if (!ready || display !== "list") return []
    const from = instantFromWallTime(zone, Math.floor(wallTimeAsUtc(zone, now) / DAY) * DAY)
    return expandOccurrences(rows, from, now + 2 * 365 * DAY, { exceptions: exceptions.data ?? [] })
      .filter((o) => endOf(o) >= now && matches(o))
      .sort(byStart)
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [ready, display, rows, exceptions.data, zone, needle])

  const entries: CalendarEntry[] = useMemo(() => {
    if (!ready || display === "list" || !range) return []
    const from = instantFromWallTime(zone, range[0])
    const to = instantFromWallTime(zone, range[1])
    return expandOccurrences(rows, from, to, { exceptions: exceptions.data ?? [] })
      .filter(matches)
      .map((o) => {
        const s = Date.parse(o.event_details!.starts_at!)
        const e = o.event_details!.ends_at ? Date.parse(o.event_details!.ends_at) : s + HOUR
        return {
          key: o.occKey,
          id: o.id,
          title: o.title || t("sec.common.noName"),
          start: wallTimeAsUtc(zone, s),
          end: wallTimeAsUtc(zone, e),
          allDay: o.event_details!.is_all_day,
        }
      })
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [ready, display, rows, exceptions.data, zone, range, needle, t])

  const dayList = useMemo(() => {
    if (!ready || display !== "month") return []
    const from = instantFromWallTime(zone, selectedDay)
    const to = instantFromWallTime(zone, selectedDay + DAY) - 1
    // A date moved to another day shows on that day only.
    return expandOccurrences(rows, from, to, { exceptions: exceptions.data ?? [] })
      .filter((o) => Date.parse(o.event_details!.starts_at!) <= to && endOf(o) >= from)
      .sort(byStart)
  }, [ready, display, rows, exceptions.data, zone, selectedDay])

  const onRange = useCallback((a: number, b: number) => setRange([a, b]), [])

  const exportAll = () => {
    const ex = exceptions.data ?? []
    const text = exportCalendar(
      rows.map((row) => ({ row, exceptions: ex.filter((x) => x.itemId === row.id) })),
      zone,
      Date.now(),
    )
    saveTextFile(fileNameOf(t("sections.event"), "events"), text)
  }

  const importFile = async (file: File) => {
    const parsed = parseCalendar(await file.text(), defaultEventZone(pref), zone)
    let made = 0
    const failures: string[] = []
    for (const ev of parsed) {
      const problem = importProblem(ev)
      if (problem) {
        const why =
          problem.kind === "badRule"
            ? t("sec.events.badRule", { rule: problem.rule })
            : t("sec.events.beforeStart", { date: f.fmtDate(problem.at, { dateStyle: "medium" }) })
        failures.push(`${ev.title || t("sec.common.noName")}: ${why}`)
        continue
      }
      try {
        const id = await createEvent({ title: ev.title, ...ev.details })
        made++
        for (const x of ev.exceptions) {
          if (x.cancelled) await cancelInstance(id, x.originalStart)
          else
            await setInstance(
              id,
              x.originalStart,
              { starts_at: x.startsAt, ends_at: x.endsAt, title: x.title, location_text: x.locationText },
              [],
            )
        }
      } catch (e) {
        failures.push(`${ev.title || t("sec.common.noName")}: ${userErrorText(e)}`)
      }
    }
    await stale()
    if (failures.length) toast(t("sec.events.importFailed", { count: made, errors: failures.join("; ") }), "error")
    else toast(t("sec.events.imported", { count: made }), "success")
  }

  const calendar = display !== "list"
  const shown = list.slice(0, pages * PAGE)

  return (
    <Box data-page="section:event">
      <Paper variant="outlined" sx={{ p: 1.5 }}>
        <Box sx={{ display: "flex", alignItems: "center", flexWrap: "wrap", gap: 1, mb: 1 }}>
          <Typography sx={{ fontWeight: 700, flex: 1 }}>{name}</Typography>
          <Select
            size="small"
            value={display}
            sx={{ height: 30 }}
            inputProps={{ "aria-label": t("sec.events.view"), "data-testid": "events-view" }}
            onChange={(e) => void setDisplay(e.target.value)}
          >
            {DISPLAYS.map((d) => (
              <MenuItem key={d} value={d}>
                {t(`sec.events.view${d.charAt(0).toUpperCase()}${d.slice(1)}`)}
              </MenuItem>
            ))}
          </Select>
          <Tooltip title={t("sec.events.import")}>
            <IconButton size="small" aria-label={t("sec.events.import")} onClick={() => fileInput.current?.click()}>
              <FileUploadOutlined fontSize="small" />
            </IconButton>
          </Tooltip>
          <Tooltip title={t("sec.events.exportAll")}>
            <span>
              <IconButton size="small" aria-label={t("sec.events.exportAll")} disabled={!ready} onClick={exportAll}>
                <FileDownloadOutlined fontSize="small" />
              </IconButton>
            </span>
          </Tooltip>
          <Tooltip title={t("sec.events.createTitle")}>
            <IconButton size="small" aria-label={t("sec.events.createTitle")} onClick={() => setCreateAt(null)}>
              <AddOutlined fontSize="small" />
            </IconButton>
          </Tooltip>
          <input
            ref={fileInput}
            type="file"
            accept=".ics,text/calendar"
            hidden
            data-testid="ics-input"
            onChange={(e) => {
              const file = e.target.files?.[0]
              e.target.value = ""
              if (file) void importFile(file)
            }}
          />
        </Box>
        <TextField
          size="small"
          fullWidth
          placeholder={t("sec.common.searchPlaceholder")}
          value={search}
          onChange={(e) => {
            setSearch(e.target.value)
            setPages(1)
          }}
          sx={{ mb: 1 }}
        />
        {calendar ? (
          <Suspense fallback={null}>
            <EventsCalendar
              entries={entries}
              display={display}
              locale={f.locale}
              selectedDay={selectedDay}
              now={wallTimeAsUtc(zone, now)}
              onEventClick={(id) => void navigate(`/item/${id}`)}
              onCreateAt={(wall) => setCreateAt(instantFromWallTime(zone, wall))}
              onDayClick={setSelectedDay}
              onRangeChange={onRange}
            />
            {display === "month" && (
              <Box sx={{ mt: 1.5 }} data-testid="selected-day">
                <DayHeader instant={new Date(instantFromWallTime(zone, selectedDay)).toISOString()} />
                {dayList.length === 0 ? (
                  <Typography variant="body2" color="text.secondary" sx={{ p: 1 }}>
                    {t("sec.events.noneThisDay")}
                  </Typography>
                ) : (
                  dayList.map((o) => <OccurrenceRow key={o.occKey} occ={o} series={byId.get(o.id)!} now={now} />)
                )}
              </Box>
            )}
          </Suspense>
        ) : !ready ? null : shown.length === 0 ? (
          <Typography variant="body2" color="text.secondary" sx={{ p: 1 }} data-empty-text>
            {t(needle ? "sec.common.notFound" : "sec.events.noUpcoming")}
          </Typography>
        ) : (
          <>
            <GroupedList list={shown} rows={byId} zone={zone} now={now} />
            {list.length > shown.length && (
              <Button size="small" sx={{ mt: 1 }} onClick={() => setPages(pages + 1)}>
                {t("sec.events.showMore", { count: list.length - shown.length })}
              </Button>
            )}
          </>
        )}
      </Paper>
      {createAt !== undefined && (
        <EventCreateDialog at={createAt} onClose={() => setCreateAt(undefined)} onCreated={() => void stale()} />
      )}
    </Box>
  )
}
