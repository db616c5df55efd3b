// Full-text search over everything the user can see; the query stays in the
// address ("?q=") so that a search can be reloaded and shared.
import SearchOutlined from "@mui/icons-material/SearchOutlined"
import Box from "@mui/material/Box"
import Button from "@mui/material/Button"
import Chip from "@mui/material/Chip"
import CircularProgress from "@mui/material/CircularProgress"
import InputAdornment from "@mui/material/InputAdornment"
import List from "@mui/material/List"
import ListItemButton from "@mui/material/ListItemButton"
import Paper from "@mui/material/Paper"
import TextField from "@mui/material/TextField"
import Typography from "@mui/material/Typography"
import { useQuery } from "@tanstack/react-query"
import { useEffect, useRef, useState } from "react"
import { useNavigate, useSearchParams } from "react-router"
import { errorMessage } from "../../components/errorText"
import { queryKey } from "../../data/queryKeys"
import { searchText, type SearchHit } from "../../data/search"
import { useI18n } from "../../i18n"
import { useHeader } from "../../shell/HeaderProvider"
import { TypeIcon } from "../registry/TypeIcon"
import { LinksBadge } from "../sections/RowBadges"
import { readLinkCounts } from "../sections/useSectionBadges"

type Outcome =
  { state: "idle" } | { state: "busy" } | { state: "failed"; message: string } | { state: "done"; hits: SearchHit[] }

function HitRows({ hits }: { hits: SearchHit[] }) {
  const { t } = useI18n()
  const navigate = useNavigate()
  const ids = hits.map((h) => h.id).sort()
  const links = useQuery({ queryKey: queryKey("connections", "search", ids), queryFn: () => readLinkCounts(ids) })
  return (
    <List disablePadding data-testid="search-hits">
      {hits.map((h) => {
        const typeKey = `pg.type.${h.type}`
        const typeLabel = t(typeKey)
        return (
          <ListItemButton
            key={h.id}
            data-hit={h.id}
            onClick={() => void navigate(`/item/${h.id}`)}
            sx={{ gap: 1, alignItems: "center" }}
          >
            <TypeIcon type={h.type} fontSize="small" color="action" />
            <Typography sx={{ flex: 1, minWidth: 0, wordBreak: "break-all" }} data-title>
              {h.title?.trim() ? h.title : t("pg.untitled")}
            </Typography>
            <LinksBadge id={h.id} counts={links.data} />
            <Chip size="small" variant="outlined" label={typeLabel === typeKey ? h.type : typeLabel} />
          </ListItemButton>
        )
      })}
    </List>
  )
}

export function SearchPage() {
  const { t } = useI18n()
  const [params, setParams] = useSearchParams()
  const q = params.get("q") ?? ""
  const [text, setText] = useState(q)
  const [outcome, setOutcome] = useState<Outcome>({ state: "idle" })
  const run = useRef(0)

  useHeader(
    () => ({
      crumbs: [
        { label: "kelvoria", to: "/" },
        { label: t("pg.search.title"), raw: true },
      ],
    }),
    [t],
  )

  // The address drives the search: opening it with ?q= runs once, and each
  // new search writes its query there.
  useEffect(() => {
    const query = q.trim()
    setText(q)
    if (query === "") return
    const mine = ++run.current
    setOutcome({ state: "busy" })
    searchText(query).then(
      (hits) => mine === run.current && setOutcome({ state: "done", hits }),
      (e: unknown) => mine === run.current && setOutcome({ state: "failed", message: errorMessage(e) }),
    )
  }, [q])

  const busy = outcome.state === "busy"
  const submit = () => {
    const query = text.trim()
    if (query === "" || busy) return
    if (query === q.trim()) {
      // The same query again: the address does not change, so run it here.
      setParams({ q: query }, { replace: true })
      const mine = ++run.current
      setOutcome({ state: "busy" })
      searchText(query).then(
        (hits) => mine === run.current && setOutcome({ state: "done", hits }),
        (e: unknown) => mine === run.current && setOutcome({ state: "failed", message: errorMessage(e) }),
      )
      return
    }
    setParams({ q: query })
  }

  return (
    <Box data-page="search" sx={{ maxWidth: 900, mx: "auto" }}>
      <Paper variant="outlined" sx={{ p: 1.5, mb: 1.5, display: "flex", gap: 1, alignItems: "center" }}>
        <TextField
          fullWidth
          size="small"
          autoFocus
          value={text}
          placeholder={t("pg.search.placeholder")}
          onChange={(e) => setText(e.target.value)}
          onKeyDown={(e) => {
            if (e.key === "Enter") {
              e.preventDefault()
              submit()
            }
          }}
          slotProps={{
            htmlInput: { "aria-label": t("pg.search.title"), maxLength: 200 },
            input: {
              startAdornment: (
                <InputAdornment position="start">
                  <SearchOutlined fontSize="small" />
                </InputAdornment>
              ),
            },
          }}
        />
        <Button variant="contained" disabled={text.trim() === "" || busy} onClick={submit}>
          {t("pg.find")}
        </Button>
      </Paper>
      <Paper variant="outlined" sx={{ display: outcome.state === "idle" ? "none" : undefined }}>
        {outcome.state === "busy" && (
          <Box sx={{ display: "flex", justifyContent: "center", p: 2 }}>
            <CircularProgress size={24} />
          </Box>
        )}
        {outcome.state === "failed" && (
          <Typography color="error" sx={{ p: 2 }}>
            {outcome.message}
          </Typography>
        )}
        {outcome.state === "done" &&
          (outcome.hits.length === 0 ? (
            <Typography color="text.secondary" sx={{ p: 2 }} data-testid="search-empty">
              {t("pg.search.empty")}
            </Typography>
          ) : (
            <HitRows hits={outcome.hits} />
          ))}
      </Paper>
    </Box>
  )
}
