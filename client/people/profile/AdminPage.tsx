import Box from "@mui/material/Box"
import Card from "@mui/material/Card"
import CardContent from "@mui/material/CardContent"
import Chip from "@mui/material/Chip"
import CircularProgress from "@mui/material/CircularProgress"
import Divider from "@mui/material/Divider"
import FormControlLabel from "@mui/material/FormControlLabel"
import Stack from "@mui/material/Stack"
import Switch from "@mui/material/Switch"
import Typography from "@mui/material/Typography"
import { useMutation, useQuery, useQueryClient } from "@tanstack/react-query"
import { Fragment, useState, type ReactNode } from "react"
import { formatBytesAdmin, useI18n } from "../../i18n"
import { useFormats } from "../../i18n/useFormats"
import { useHeader } from "../../shell/HeaderProvider"
import { errorTextWithoutCode } from "../../components/errorText"
import { adminUsageQuery, invalidateAdminUsage, setUserApproved } from "../admin/adminApi"
import { NO_VALUE, adminSummary, approvalLocked, figure, userLabel, type AdminUsageRow } from "../admin/adminRows"

interface ApprovalChange {
  user: string
  approved: boolean
}

function UserRow({
  row,
  changing,
  onApprove,
}: {
  row: AdminUsageRow
  changing: boolean
  onApprove: (approved: boolean) => void
}) {
  const { t } = useI18n()
  const { fmtDate, fmtDateTime } = useFormats()
  const label = userLabel(row)
  const when = (v: string | null) => (v ? fmtDateTime(v) : NO_VALUE)

  const parts: ReactNode[] = [
    t("pg.admin.itemsCount", { count: figure(row.owned_items) }),
    <>
      {formatBytesAdmin(figure(row.billable_bytes))}{" "}
      <Box component="span" sx={{ color: "text.disabled" }}>
        {t("pg.admin.filesInfo", { size: formatBytesAdmin(figure(row.file_bytes)), count: figure(row.file_count) })}
      </Box>
    </>,
    t("pg.admin.dlInfo", { size: formatBytesAdmin(figure(row.dl_bytes)), count: figure(row.dl_count) }),
    t("pg.admin.registered", { date: row.created_at ? fmtDate(row.created_at) : NO_VALUE }),
    t("pg.admin.lastSignIn", { date: when(row.last_sign_in_at) }),
    t("pg.admin.lastAction", { date: when(row.last_action_at) }),
  ]

  return (
    <Stack direction="row" alignItems="center" spacing={1} sx={{ py: 1.25 }} data-testid="admin-user">
      <Box sx={{ flex: 1, minWidth: 0 }}>
        <Stack direction="row" alignItems="center" spacing={1} useFlexGap sx={{ flexWrap: "wrap" }}>
          <Typography sx={{ fontWeight: 600, overflowWrap: "anywhere" }}>{label}</Typography>
          {/* A named account still needs its address, to tell who asks to be let in. */}
          {row.email && row.email !== label && (
            <Typography
              variant="body2"
              color="text.secondary"
              sx={{ overflowWrap: "anywhere" }}
              data-testid="admin-user-email"
            >
              {row.email}
            </Typography>
          )}
          {row.is_admin && <Chip size="small" color="primary" label={t("pg.admin.roleAdmin")} />}
          {!row.approved && <Chip size="small" color="warning" label={t("pg.admin.moderation")} />}
        </Stack>
        <Typography variant="caption" component="div" color="text.secondary" sx={{ overflowWrap: "anywhere" }}>
          {parts.map((part, i) => (
            <Fragment key={i}>
              {i > 0 && " · "}
              {part}
            </Fragment>
          ))}
        </Typography>
      </Box>
      <FormControlLabel
        label={t("pg.admin.approved")}
        labelPlacement="start"
        sx={{ mr: 0, flexShrink: 0, color: "text.secondary" }}
        control={
          <Switch
            checked={row.approved === true}
            disabled={approvalLocked(row, changing)}
            onChange={(e) => onApprove(e.target.checked)}
            slotProps={{ input: { "aria-label": t("pg.admin.approvedFor", { name: label }) } }}
          />
        }
      />
    </Stack>
  )
}

/** Every account with its consumption, and the switch that lets a new account in. */
export function AdminPage() {
  const { t } = useI18n()
  const client = useQueryClient()
  useHeader(() => ({ crumbs: [{ label: "kelvoria", to: "/" }, { label: t("nav.admin") }] }), [t])

  const { data: rows, isPending, error: readError } = useQuery(adminUsageQuery())
  const [approvalError, setApprovalError] = useState<string | null>(null)
  const approve = useMutation({
    mutationFn: ({ user, approved }: ApprovalChange) => setUserApproved(user, approved),
    onMutate: () => setApprovalError(null),
    onError: (e) => setApprovalError(errorTextWithoutCode(e)),
    // The switch shows what the server holds, so read again after either outcome.
    onSettled: () => invalidateAdminUsage(client),
  })

  const errors = [readError ? errorTextWithoutCode(readError) : null, approvalError].filter(
    (e): e is string => e !== null,
  )
  const summary = rows ? adminSummary(rows) : null

  return (
    <Box data-page="admin" sx={{ display: "flex", justifyContent: "center", p: { xs: 1, sm: 2 } }}>
      <Box sx={{ width: "100%", maxWidth: 900, minWidth: 0 }}>
        <Card>
          <CardContent>
            <Typography variant="h5" component="h1" sx={{ fontWeight: 700, mb: 2 }}>
              {t("pg.admin.title")}
            </Typography>
            {isPending && <CircularProgress size={28} />}
            {errors.map((e, i) => (
              <Typography key={i} color="error" sx={{ mb: 1 }} role="alert">
                {e}
              </Typography>
            ))}
            {summary && (
              <Typography variant="body2" color="text.secondary" sx={{ mb: 1 }}>
                {t("pg.admin.summary", {
                  count: summary.count,
                  billable: formatBytesAdmin(summary.billable),
                  dl: formatBytesAdmin(summary.dl),
                })}
              </Typography>
            )}
            {rows && rows.length === 0 && <Typography color="text.secondary">{t("pg.admin.empty")}</Typography>}
            {rows && rows.length > 0 && (
              <Stack divider={<Divider />}>
                {rows.map((row) => (
                  <UserRow
                    key={row.user_id}
                    row={row}
                    changing={approve.isPending}
                    onApprove={(approved) => approve.mutate({ user: row.user_id, approved })}
                  />
                ))}
              </Stack>
            )}
          </CardContent>
        </Card>
      </Box>
    </Box>
  )
}
