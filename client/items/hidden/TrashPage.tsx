// What the user gave up: restore it, or delete it for good after asking.
import Box from "@mui/material/Box"
import Button from "@mui/material/Button"
import CircularProgress from "@mui/material/CircularProgress"
import Divider from "@mui/material/Divider"
import Stack from "@mui/material/Stack"
import Typography from "@mui/material/Typography"
import { useQuery } from "@tanstack/react-query"
import { useState } from "react"
import { errorMessage } from "../../components/errorText"
import { useWrite } from "../../components/useWrite"
import { useI18n } from "../../i18n"
import { useHeader } from "../../shell/HeaderProvider"
import { TypeIcon } from "../registry"
import { PageCard } from "./PageCard"
import {
  deleteForGood,
  invalidateDeleted,
  invalidateRestored,
  restoreFromTrash,
  trashQuery,
  type TrashRow,
} from "./trashReads"

export function TrashPage() {
  const { t } = useI18n()
  useHeader(() => ({ crumbs: [{ label: "kelvoria", to: "/" }, { label: t("nav.trash") }] }), [t])
  const trash = useQuery(trashQuery())
  const [actionError, setActionError] = useState<string | null>(null)
  const restore = useWrite({
    write: (row: TrashRow) => restoreFromTrash(row.id),
    invalidates: (row) => (client) => invalidateRestored(client, row),
    onMutate: () => setActionError(null),
    onError: (e) => setActionError(errorMessage(e)),
  })
  const purge = useWrite({
    write: (row: TrashRow) => deleteForGood(row.id),
    invalidates: () => invalidateDeleted,
    onMutate: () => setActionError(null),
    onError: (e) => setActionError(errorMessage(e)),
  })
  const busy = restore.isPending || purge.isPending

  const askAndPurge = (row: TrashRow) => {
    const name = row.title && row.title.trim() !== "" ? row.title : t("pg.objectFallback")
    if (window.confirm(t("pg.trash.purgeConfirm", { name }))) purge.mutate(row)
  }

  const error = trash.error ? errorMessage(trash.error) : actionError
  const rows = trash.data
  return (
    <PageCard page="trash" title={t("nav.trash")}>
      {trash.isPending && <CircularProgress size={28} />}
      {error && (
        <Typography color="error" sx={{ mb: 1, overflowWrap: "anywhere" }} role="alert">
          {error}
        </Typography>
      )}
      {rows && rows.length === 0 && <Typography color="text.secondary">{t("pg.trash.empty")}</Typography>}
      {rows && rows.length > 0 && (
        <Stack divider={<Divider />}>
          {rows.map((row) => (
            <Stack key={row.id} direction="row" alignItems="center" spacing={1} sx={{ py: 1 }} data-trash-row={row.id}>
              <Box sx={{ width: 32, flexShrink: 0, display: "flex", color: "text.secondary" }}>
                <TypeIcon type={row.type} fontSize="small" />
              </Box>
              <Box sx={{ flex: 1, minWidth: 0 }}>
                <Typography sx={{ overflowWrap: "anywhere" }} data-title>
                  {row.title || t("pg.untitled")}
                </Typography>
                <Typography variant="caption" color="text.secondary">
                  {t("pg.trash.daysLeft", { days: row.days_left, count: row.days_left })}
                </Typography>
              </Box>
              <Button size="small" disabled={busy} onClick={() => restore.mutate(row)}>
                {t("pg.trash.restore")}
              </Button>
              <Button size="small" color="error" disabled={busy} onClick={() => askAndPurge(row)}>
                {t("pg.trash.purge")}
              </Button>
            </Stack>
          ))}
        </Stack>
      )}
    </PageCard>
  )
}
