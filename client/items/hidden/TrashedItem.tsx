// An item page for an item the user put in the trash: say so and offer to
// restore it, rather than claim it does not exist.
import Box from "@mui/material/Box"
import Button from "@mui/material/Button"
import Stack from "@mui/material/Stack"
import Typography from "@mui/material/Typography"
import { useQuery } from "@tanstack/react-query"
import { useState, type ReactNode } from "react"
import { errorMessage } from "../../components/errorText"
import { useWrite } from "../../components/useWrite"
import { useI18n } from "../../i18n"
import { useHeader } from "../../shell/HeaderProvider"
import { invalidateRestored, restoreFromTrash, trashQuery, type TrashRow } from "./trashReads"

function TrashedNotice({ row }: { row: TrashRow }) {
  const { t } = useI18n()
  const name = row.title && row.title.trim() !== "" ? row.title : t("pg.objectFallback")
  useHeader(
    () => ({
      crumbs: [
        { label: "kelvoria", to: "/" },
        { label: t("nav.trash"), to: "/trash" },
        { label: name, raw: true },
      ],
    }),
    [name, t],
  )
  const [error, setError] = useState<string | null>(null)
  const restore = useWrite({
    write: () => restoreFromTrash(row.id),
    invalidates: () => (client) => invalidateRestored(client, row),
    onMutate: () => setError(null),
    onError: (e) => setError(errorMessage(e)),
  })
  return (
    <Box data-page="item" data-testid="item-in-trash" sx={{ p: { xs: 1, sm: 2 } }}>
      <Typography sx={{ overflowWrap: "anywhere" }}>{t("pg.trash.inTrash", { name })}</Typography>
      <Typography variant="body2" color="text.secondary">
        {t("pg.trash.daysLeft", { days: row.days_left, count: row.days_left })}
      </Typography>
      <Stack direction="row" sx={{ mt: 1.5 }}>
        <Button variant="contained" disabled={restore.isPending} onClick={() => restore.mutate()}>
          {t("pg.trash.restore")}
        </Button>
      </Stack>
      {error && (
        <Typography color="error" sx={{ mt: 1, overflowWrap: "anywhere" }} role="alert">
          {error}
        </Typography>
      )}
    </Box>
  )
}

/**
 * What an item page shows when the item cannot be read: the notice above when
 * the item is in the user's trash, otherwise `notFound` (also when the
 * trash cannot be read).
 */
export function TrashedOrNotFound({ id, notFound }: { id: string; notFound: ReactNode }) {
  const trash = useQuery(trashQuery())
  if (trash.isPending) return null
  const row = trash.data?.find((r) => r.id === id)
  return row ? <TrashedNotice row={row} /> : notFound
}
