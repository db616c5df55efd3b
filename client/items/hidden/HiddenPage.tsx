// What the user hid, each with a way back; below, the invitations they put aside.
import Box from "@mui/material/Box"
import Button from "@mui/material/Button"
import CircularProgress from "@mui/material/CircularProgress"
import Divider from "@mui/material/Divider"
import Stack from "@mui/material/Stack"
import Typography from "@mui/material/Typography"
import { useQuery } from "@tanstack/react-query"
import { useState, type ReactNode } from "react"
import { errorMessage } from "../../components/errorText"
import { useWrite } from "../../components/useWrite"
import { isProcedureReady } from "../../data/pendingProcedures"
import { invalidateEverything, keyPrefix } from "../../data/queryKeys"
import { useI18n } from "../../i18n"
import { useFormats } from "../../i18n/useFormats"
import { useHeader } from "../../shell/HeaderProvider"
import { TypeIcon } from "../registry"
import { hiddenOffersQuery, hiddenRowsQuery, showOffer, unhideItem, type HiddenOfferRow } from "./hiddenReads"
import { PageColumn, TitledCard } from "./PageCard"

const SHORT_DATE: Intl.DateTimeFormatOptions = { day: "2-digit", month: "2-digit", year: "2-digit" }

function Row({ type, title, line, action }: { type: string | null; title: string; line: string; action: ReactNode }) {
  return (
    <Stack direction="row" alignItems="center" spacing={1} sx={{ py: 1 }}>
      <Box sx={{ width: 28, flexShrink: 0, display: "flex", color: "text.secondary" }}>
        <TypeIcon type={type ?? undefined} fontSize="small" />
      </Box>
      <Box sx={{ flex: 1, minWidth: 0 }}>
        <Typography sx={{ overflowWrap: "anywhere" }} data-title>
          {title}
        </Typography>
        <Typography variant="caption" color="text.secondary">
          {line}
        </Typography>
      </Box>
      {action}
    </Stack>
  )
}

function HiddenInvitations() {
  const { t } = useI18n()
  const offers = useQuery(hiddenOffersQuery())
  // Failures here are not shown: the card is a convenience beside the offers' own page.
  const unhide = useWrite({
    write: (offer: HiddenOfferRow) => showOffer(offer),
    invalidates: () => [keyPrefix("hiddenOffers"), keyPrefix("pendingOffers"), keyPrefix("navBadges")],
  })
  const rows = offers.data ?? []
  if (rows.length === 0) return null
  return (
    <TitledCard title={t("pg.hidden.hiddenInvites")} testId="hidden-invites">
      <Stack divider={<Divider />}>
        {rows.map((o) => (
          <Row
            key={`${o.owner_id}:${o.item_id}`}
            type={o.type}
            title={o.title || o.from_name || t("pg.untitled")}
            line={t("pg.hidden.invite", { name: o.from_name || "—" })}
            action={
              <Button size="small" disabled={unhide.isPending} onClick={() => unhide.mutate(o)}>
                {t("pg.hidden.unhide")}
              </Button>
            }
          />
        ))}
      </Stack>
    </TitledCard>
  )
}

export function HiddenPage() {
  const { t } = useI18n()
  const { fmtDate } = useFormats()
  useHeader(() => ({ crumbs: [{ label: "kelvoria", to: "/" }, { label: t("nav.hidden") }] }), [t])
  const hidden = useQuery(hiddenRowsQuery())
  const [restoreError, setRestoreError] = useState<string | null>(null)
  const restore = useWrite({
    write: unhideItem,
    // The item comes back everywhere it was listed.
    invalidates: () => invalidateEverything,
    onMutate: () => setRestoreError(null),
    onError: (e) => setRestoreError(errorMessage(e)),
  })

  const error = hidden.error ? errorMessage(hidden.error) : restoreError
  const rows = hidden.data
  return (
    <PageColumn page="hidden">
      <TitledCard title={t("nav.hidden")}>
        {hidden.isPending && <CircularProgress size={28} />}
        {error && (
          <Typography color="error" sx={{ mb: 1, overflowWrap: "anywhere" }} role="alert">
            {error}
          </Typography>
        )}
        {rows && rows.length === 0 && <Typography color="text.secondary">{t("pg.hidden.empty")}</Typography>}
        {rows && rows.length > 0 && (
          <Stack divider={<Divider />}>
            {rows.map((row) => (
              <Box key={row.id} data-hidden-row={row.id}>
                <Row
                  type={row.type}
                  title={row.title || t("pg.untitled")}
                  line={t("pg.hidden.since", { date: fmtDate(row.hidden_at, SHORT_DATE) })}
                  action={
                    <Button size="small" disabled={restore.isPending} onClick={() => restore.mutate(row.id)}>
                      {t("pg.hidden.restore")}
                    </Button>
                  }
                />
              </Box>
            ))}
          </Stack>
        )}
      </TitledCard>
      {isProcedureReady("my_hidden_offers") && <HiddenInvitations />}
    </PageColumn>
  )
}
