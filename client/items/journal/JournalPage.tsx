// The journal: the latest changes to the user's items, newest first.
import Box from "@mui/material/Box"
import CircularProgress from "@mui/material/CircularProgress"
import Divider from "@mui/material/Divider"
import ListItemButton from "@mui/material/ListItemButton"
import Stack from "@mui/material/Stack"
import Typography from "@mui/material/Typography"
import { useQuery } from "@tanstack/react-query"
import { useNavigate } from "react-router"
import { errorMessage } from "../../components/errorText"
import { useI18n } from "../../i18n"
import { useFormats } from "../../i18n/useFormats"
import { useHeader } from "../../shell/HeaderProvider"
import { PageCard } from "../hidden/PageCard"
import { TypeIcon } from "../registry"
import { actionKey, activityFeedQuery, type ActivityEntry } from "./journalReads"

const WHEN: Intl.DateTimeFormatOptions = { dateStyle: "medium", timeStyle: "short" }

function Entry({ entry }: { entry: ActivityEntry }) {
  const { t } = useI18n()
  const { fmtDateTime } = useFormats()
  const navigate = useNavigate()
  const key = actionKey(entry.opcode)
  const action = key ? t(key) : entry.opcode
  const title = entry.item_title || t("pg.untitled")
  const itemId = entry.item_id
  return (
    <ListItemButton
      dense
      disabled={!itemId}
      onClick={() => itemId && void navigate(`/item/${itemId}`)}
      sx={{ px: 0, alignItems: "flex-start" }}
      data-journal-entry={entry.id}
    >
      <Box sx={{ width: 28, flexShrink: 0, display: "flex", pt: 0.25, color: "text.secondary" }}>
        <TypeIcon type={entry.item_type ?? undefined} fontSize="small" />
      </Box>
      <Box sx={{ flex: 1, minWidth: 0 }}>
        <Typography variant="body2" sx={{ overflowWrap: "anywhere" }} data-journal-text>
          {`${action} «${title}»`}
        </Typography>
        <Typography variant="caption" color="text.secondary">
          {`${entry.actor_email || t("pg.journal.system")} · ${fmtDateTime(entry.created_at, WHEN)}`}
        </Typography>
      </Box>
    </ListItemButton>
  )
}

export function JournalPage() {
  const { t } = useI18n()
  useHeader(() => ({ crumbs: [{ label: "kelvoria", to: "/" }, { label: t("nav.journal") }] }), [t])
  const feed = useQuery(activityFeedQuery())
  const rows = feed.data
  return (
    <PageCard page="journal" title={t("nav.journal")}>
      {feed.isPending && <CircularProgress size={28} />}
      {feed.error && (
        <Typography color="error" sx={{ overflowWrap: "anywhere" }} role="alert">
          {errorMessage(feed.error)}
        </Typography>
      )}
      {rows && rows.length === 0 && <Typography color="text.secondary">{t("pg.journal.empty")}</Typography>}
      {rows && rows.length > 0 && (
        <Stack divider={<Divider />}>
          {rows.map((e) => (
            <Entry key={e.id} entry={e} />
          ))}
        </Stack>
      )}
    </PageCard>
  )
}
