// The quick-open palette: type, move with the arrow keys, open with Enter.
// Items are found by the same search as the search page; sections and pages
// by their names.
import ManageSearchOutlined from "@mui/icons-material/ManageSearchOutlined"
import SearchOutlined from "@mui/icons-material/SearchOutlined"
import Box from "@mui/material/Box"
import CircularProgress from "@mui/material/CircularProgress"
import Dialog from "@mui/material/Dialog"
import InputAdornment from "@mui/material/InputAdornment"
import InputBase from "@mui/material/InputBase"
import List from "@mui/material/List"
import ListItemButton from "@mui/material/ListItemButton"
import ListItemIcon from "@mui/material/ListItemIcon"
import ListItemText from "@mui/material/ListItemText"
import ListSubheader from "@mui/material/ListSubheader"
import Typography from "@mui/material/Typography"
import { useEffect, useMemo, useRef, useState, type ReactNode } from "react"
import { useNavigate } from "react-router"
import { errorMessage } from "../../components/errorText"
import { searchText, type SearchHit } from "../../data/search"
import { useI18n } from "../../i18n"
import { SECTION_ENTRIES, serviceEntries } from "../../shell/navEntries"
import { TypeIcon } from "../registry/TypeIcon"
import { matchPages, stepSelection, type PageEntry } from "./quickOpenEntries"

const ITEM_LIMIT = 20
const PAGE_LIMIT = 6
// Typing is not searched letter by letter: one call once the typing pauses.
const TYPING_PAUSE_MS = 150

interface Row {
  key: string
  icon: ReactNode
  label: string
  secondary?: string
  go: string
}

export default function QuickOpenDialog({ open, onClose }: { open: boolean; onClose: () => void }) {
  const { t } = useI18n()
  const navigate = useNavigate()
  const [query, setQuery] = useState("")
  const [hits, setHits] = useState<SearchHit[]>([])
  const [busy, setBusy] = useState(false)
  const [failure, setFailure] = useState<string | null>(null)
  // The chosen row by its key, so that results arriving above it do not move the choice.
  const [selectedKey, setSelectedKey] = useState<string | null>(null)
  // Enter pressed while the search for the typed text runs: done once it answers.
  const [enterPending, setEnterPending] = useState(false)
  const run = useRef(0)

  useEffect(() => {
    if (!open) return
    setQuery("")
    setHits([])
    setFailure(null)
    setSelectedKey(null)
    setEnterPending(false)
  }, [open])

  useEffect(() => {
    const q = query.trim()
    const mine = ++run.current
    if (q === "") {
      setHits([])
      setBusy(false)
      return
    }
    setBusy(true)
    const timer = setTimeout(() => {
      searchText(q, ITEM_LIMIT).then(
        (found) => {
          if (mine !== run.current) return
          setHits(found)
          setFailure(null)
          setBusy(false)
        },
        (e: unknown) => {
          if (mine !== run.current) return
          setFailure(errorMessage(e))
          setBusy(false)
        },
      )
    }, TYPING_PAUSE_MS)
    return () => clearTimeout(timer)
  }, [query])

  const pages: PageEntry[] = useMemo(
    () => [
      { route: "/", label: t("nav.home") },
      ...SECTION_ENTRIES.map((e) => ({ route: e.route, label: t(e.labelKey) })),
      ...serviceEntries(false).map((e) => ({ route: e.route, label: t(e.labelKey) })),
      { route: "/search", label: t("pg.search.title") },
      { route: "/profile", label: t("nav.profile") },
    ],
    [t],
  )

  const q = query.trim()
  const itemRows: Row[] = hits.map((h) => ({
    key: `item:${h.id}`,
    icon: <TypeIcon type={h.type} fontSize="small" />,
    label: h.title?.trim() ? h.title : t("pg.untitled"),
    secondary: (() => {
      const k = `pg.type.${h.type}`
      const name = t(k)
      return name === k ? h.type : name
    })(),
    go: `/item/${h.id}`,
  }))
  const pageRows: Row[] = matchPages(pages, q, PAGE_LIMIT).map((p) => ({
    key: `page:${p.route}`,
    icon: <ManageSearchOutlined fontSize="small" />,
    label: p.label,
    go: p.route,
  }))
  const searchAll: Row[] =
    q === ""
      ? []
      : [
          {
            key: "search",
            icon: <SearchOutlined fontSize="small" />,
            label: t("palette.searchAll", { q }),
            go: `/search?q=${encodeURIComponent(q)}`,
          },
        ]
  // Items first when something is typed: finding one is what the palette is for.
  const sections: { title: string; rows: Row[] }[] =
    q === ""
      ? [{ title: t("palette.pages"), rows: pageRows }]
      : [
          { title: t("palette.items"), rows: itemRows },
          { title: t("palette.pages"), rows: pageRows },
          { title: "", rows: searchAll },
        ]
  const rows = sections.flatMap((s) => s.rows)
  const chosen = selectedKey === null ? -1 : rows.findIndex((r) => r.key === selectedKey)
  const current = rows.length === 0 ? -1 : Math.max(chosen, 0)

  useEffect(() => {
    document.querySelector('[data-palette-selected="true"]')?.scrollIntoView?.({ block: "nearest" })
  }, [current])

  const go = (row: Row | undefined) => {
    if (!row) return
    onClose()
    void navigate(row.go)
  }

  const firstGo = rows[current]?.go
  useEffect(() => {
    if (!enterPending || busy) return
    setEnterPending(false)
    if (firstGo === undefined) return
    onClose()
    void navigate(firstGo)
  }, [enterPending, busy, firstGo, onClose, navigate])

  let index = -1
  return (
    <Dialog
      open={open}
      onClose={onClose}
      fullWidth
      maxWidth="sm"
      sx={{ "& .MuiDialog-container": { alignItems: "flex-start" } }}
      slotProps={{ paper: { sx: { mt: "12vh" } } }}
    >
      <Box data-testid="quick-open-dialog" role="combobox" aria-expanded aria-haspopup="listbox">
        <InputBase
          autoFocus
          fullWidth
          value={query}
          placeholder={t("palette.placeholder")}
          inputProps={{
            "aria-label": t("palette.placeholder"),
            "aria-controls": "quick-open-list",
            "aria-activedescendant": current >= 0 ? `quick-open-${current}` : undefined,
            maxLength: 200,
          }}
          startAdornment={
            <InputAdornment position="start">
              {busy ? <CircularProgress size={18} /> : <SearchOutlined fontSize="small" />}
            </InputAdornment>
          }
          onChange={(e) => {
            setQuery(e.target.value)
            setSelectedKey(null)
          }}
          onKeyDown={(e) => {
            if (e.key === "ArrowDown" || e.key === "ArrowUp") {
              e.preventDefault()
              const next = stepSelection(current, rows.length, e.key === "ArrowDown" ? 1 : -1)
              setSelectedKey(rows[next]?.key ?? null)
            } else if (e.key === "Enter") {
              e.preventDefault()
              // A row the user chose opens at once; otherwise Enter waits for the
              // search of what was just typed rather than open a hit of the text before.
              if (busy && selectedKey === null) setEnterPending(true)
              else go(rows[current])
            }
          }}
          sx={{ px: 2, py: 1.25, fontSize: "1.1rem", borderBottom: 1, borderColor: "divider" }}
        />
        <List id="quick-open-list" role="listbox" dense sx={{ maxHeight: "55vh", overflowY: "auto", py: 0 }}>
          {sections.map((s) =>
            s.rows.length === 0 ? null : (
              <Box key={s.title || "more"} component="li" sx={{ listStyle: "none" }}>
                <Box component="ul" sx={{ p: 0 }}>
                  {s.title && <ListSubheader sx={{ lineHeight: "32px" }}>{s.title}</ListSubheader>}
                  {s.rows.map((r) => {
                    index += 1
                    const i = index
                    return (
                      <ListItemButton
                        key={r.key}
                        id={`quick-open-${i}`}
                        role="option"
                        aria-selected={i === current}
                        data-palette-selected={i === current}
                        data-palette-row={r.key}
                        selected={i === current}
                        tabIndex={-1}
                        onMouseMove={() => i !== current && setSelectedKey(r.key)}
                        onClick={() => go(r)}
                      >
                        <ListItemIcon sx={{ minWidth: 34 }}>{r.icon}</ListItemIcon>
                        <ListItemText
                          primary={r.label}
                          secondary={r.secondary}
                          slotProps={{ primary: { noWrap: true } }}
                        />
                      </ListItemButton>
                    )
                  })}
                </Box>
              </Box>
            ),
          )}
        </List>
        {failure && (
          <Typography color="error" sx={{ px: 2, py: 1 }}>
            {failure}
          </Typography>
        )}
        {q !== "" && !busy && !failure && hits.length === 0 && (
          <Typography color="text.secondary" sx={{ px: 2, py: 1 }} data-testid="quick-open-nothing">
            {t("palette.nothing")}
          </Typography>
        )}
        <Typography variant="caption" color="text.secondary" sx={{ display: "block", px: 2, py: 0.75 }}>
          {t("palette.hint")}
        </Typography>
      </Box>
    </Dialog>
  )
}
