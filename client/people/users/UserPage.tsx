// One user as the caller sees them: pin and trust, the caller's cards linked
// to the account, what the caller shares with them, and their common chats.
import ChatOutlined from "@mui/icons-material/ChatOutlined"
import LinkOffOutlined from "@mui/icons-material/LinkOffOutlined"
import PersonOutlined from "@mui/icons-material/PersonOutlined"
import Box from "@mui/material/Box"
import Button from "@mui/material/Button"
import Checkbox from "@mui/material/Checkbox"
import Chip from "@mui/material/Chip"
import DialogActions from "@mui/material/DialogActions"
import DialogContent from "@mui/material/DialogContent"
import DialogContentText from "@mui/material/DialogContentText"
import DialogTitle from "@mui/material/DialogTitle"
import FormControlLabel from "@mui/material/FormControlLabel"
import IconButton from "@mui/material/IconButton"
import MenuItem from "@mui/material/MenuItem"
import Paper from "@mui/material/Paper"
import Stack from "@mui/material/Stack"
import TextField from "@mui/material/TextField"
import Tooltip from "@mui/material/Tooltip"
import Typography from "@mui/material/Typography"
import { useQuery, useQueryClient } from "@tanstack/react-query"
import { lazy, Suspense, useState, type ReactNode } from "react"
import { useNavigate, useParams } from "react-router"
import { useToast } from "../../components/ToastHost"
import { userErrorText } from "../../components/errorText"
import { useWrite } from "../../components/useWrite"
import { isProcedureReady } from "../../data/pendingProcedures"
import { invalidateEverything, keyPrefix } from "../../data/queryKeys"
import { callRpcValue } from "../../data/rpc"
import { useI18n } from "../../i18n"
import { TypeIcon } from "../../items/registry"
import { AppDialog } from "../../shell/AppDialog"
import { useHeader } from "../../shell/HeaderProvider"
import {
  linkContactAccount,
  myContactsQuery,
  reevaluateOffersFrom,
  setPinned,
  setTrust,
  TRUST_VALUES,
  userFootprintQuery,
  userRelationQuery,
  userViewQuery,
  type Trust,
  type UserView,
} from "./usersApi"

const UserAccessPanel = lazy(() => import("../sharing/UserAccessPanel"))
const SectionView = lazy(() => import("../../items/sections/SectionView").then((m) => ({ default: m.SectionView })))

const TRUST_KEYS: Record<Trust, string> = {
  neutral: "pg.user.trustNeutral",
  reader: "pg.user.trustReader",
  commenter: "pg.user.trustCommenter",
  editor: "pg.user.trustEditor",
  owner: "pg.user.trustOwner",
  blocked: "pg.user.trustBlocked",
}

function Block({
  title,
  icon,
  children,
  testId,
}: {
  title: string
  icon: ReactNode
  children: ReactNode
  testId: string
}) {
  return (
    <Paper variant="outlined" data-testid={testId}>
      <Box sx={{ display: "flex", alignItems: "center", gap: 1, px: 1.5, minHeight: 44 }}>
        {icon}
        <Typography variant="subtitle1" component="h2" sx={{ fontWeight: 600 }}>
          {title}
        </Typography>
      </Box>
      {children}
    </Paper>
  )
}

const rowSx = {
  display: "flex",
  alignItems: "center",
  gap: 1,
  px: 1.5,
  py: 0.75,
  borderTop: 1,
  borderColor: "divider",
  cursor: "pointer",
  "&:hover": { bgcolor: "action.hover" },
} as const

/** Pin and trust; a trust change may be applied to what is already pending. */
function Relation({ user }: { user: string }) {
  const { t } = useI18n()
  const toast = useToast()
  const client = useQueryClient()
  const relation = useQuery(userRelationQuery(user))
  const [ask, setAsk] = useState<Trust | null>(null)
  const [applying, setApplying] = useState(false)
  const stale = () => [keyPrefix("userRelation", user), keyPrefix("myUsers")]
  const pin = useWrite({
    write: (on: boolean) => setPinned(user, on),
    invalidates: stale,
    onError: (e) => toast(userErrorText(e), "error"),
  })
  const trust = useWrite({
    write: (v: Trust) => setTrust(user, v),
    invalidates: stale,
    onSuccess: (_r, v) => {
      if (v !== "neutral") setAsk(v)
    },
    onError: (e) => toast(userErrorText(e), "error"),
  })
  const applyNow = async () => {
    setApplying(true)
    try {
      const n = await reevaluateOffersFrom(user)
      toast(t("pg.user.applyDone", { n }), "success")
      await invalidateEverything(client)
      setAsk(null)
    } catch (e) {
      toast(userErrorText(e), "error")
    } finally {
      setApplying(false)
    }
  }
  const r = relation.data
  return (
    <Stack direction="row" spacing={2} alignItems="center" flexWrap="wrap" useFlexGap>
      <FormControlLabel
        control={
          <Checkbox
            checked={r?.pinned ?? false}
            disabled={!r || pin.isPending}
            onChange={(e) => pin.mutate(e.target.checked)}
          />
        }
        label={t("pg.user.wantSee")}
      />
      <TextField
        select
        size="small"
        value={r?.trust ?? "neutral"}
        disabled={!r || trust.isPending}
        onChange={(e) => trust.mutate(e.target.value as Trust)}
        sx={{ minWidth: 200 }}
        slotProps={{ htmlInput: { "data-testid": "user-trust" } }}
      >
        {TRUST_VALUES.map((v) => (
          <MenuItem key={v} value={v}>
            {t(TRUST_KEYS[v])}
          </MenuItem>
        ))}
      </TextField>
      {r && !r.reachable && <Chip size="small" variant="outlined" color="warning" label={t("pg.user.unreachable")} />}
      {ask && (
        <AppDialog open onClose={() => setAsk(null)} maxWidth="xs" fullWidth>
          <DialogTitle>{t(ask === "blocked" ? "pg.user.applyBlock" : "pg.user.applyTrust")}</DialogTitle>
          <DialogContent>
            <DialogContentText>{t("pg.user.applyHint")}</DialogContentText>
          </DialogContent>
          <DialogActions>
            <Button onClick={() => setAsk(null)}>{t("pg.user.no")}</Button>
            <Button variant="contained" disabled={applying} onClick={() => void applyNow()}>
              {t("pg.user.yes")}
            </Button>
          </DialogActions>
        </AppDialog>
      )}
    </Stack>
  )
}

/** The caller's cards linked to this account, with unlink, or a way to pick one. */
function LinkedCards({ user }: { user: string }) {
  const { t } = useI18n()
  const navigate = useNavigate()
  const toast = useToast()
  const [picking, setPicking] = useState(false)
  const contacts = useQuery(myContactsQuery(false))
  const link = useWrite({
    write: ({ contact, to }: { contact: string; to: string | null }) => linkContactAccount(contact, to),
    invalidates: () => [keyPrefix("userView", user), keyPrefix("items", "contact")],
    onSuccess: () => setPicking(false),
    onError: (e) => toast(userErrorText(e), "error"),
  })
  const linked = (contacts.data ?? []).filter((c) => c.linked_user_id === user)
  return (
    <Block
      title={t("sections.contact")}
      icon={<TypeIcon type="contact" fontSize="small" color="action" />}
      testId="user-cards"
    >
      {linked.map((c) => (
        <Box
          key={c.id}
          role="link"
          sx={rowSx}
          onClick={() => void navigate(`/item/${c.id}`)}
          data-card-row={c.title ?? ""}
        >
          <TypeIcon type="contact" fontSize="small" color="action" />
          <Typography variant="body2" sx={{ flex: 1, overflowWrap: "anywhere" }}>
            {c.title || t("pg.noName")}
          </Typography>
          <Tooltip title={t("pg.user.unlink")}>
            <IconButton
              size="small"
              aria-label={t("pg.user.unlink")}
              disabled={link.isPending}
              onClick={(e) => {
                e.stopPropagation()
                link.mutate({ contact: c.id, to: null })
              }}
            >
              <LinkOffOutlined fontSize="small" />
            </IconButton>
          </Tooltip>
        </Box>
      ))}
      {contacts.isSuccess && linked.length === 0 && (
        <Box sx={{ px: 1.5, pb: 1 }}>
          <Button size="small" onClick={() => setPicking(true)} data-testid="user-pick-card">
            {t("pg.user.pickCard")}
          </Button>
        </Box>
      )}
      {picking && (
        <AppDialog open onClose={() => setPicking(false)} maxWidth="md" fullWidth>
          <DialogTitle>{t("pg.user.pickTitle")}</DialogTitle>
          <DialogContent>
            <Suspense fallback={null}>
              <SectionView type="contact" pick={(id) => link.mutate({ contact: id, to: user })} />
            </Suspense>
          </DialogContent>
          <DialogActions>
            <Button onClick={() => setPicking(false)}>{t("pg.close")}</Button>
          </DialogActions>
        </AppDialog>
      )}
    </Block>
  )
}

function Chats({ user, name }: { user: string; name: string }) {
  const { t } = useI18n()
  const navigate = useNavigate()
  const footprint = useQuery(userFootprintQuery(user))
  const chats = (footprint.data ?? []).filter((r) => r.kind === "chat")
  if (chats.length === 0) return null
  return (
    <Block
      title={t("sections.chat")}
      icon={<TypeIcon type="chat" fontSize="small" color="action" />}
      testId="user-chats"
    >
      {chats.map((c) => (
        <Box key={c.item_id} role="link" sx={rowSx} onClick={() => void navigate(`/item/${c.item_id}`)}>
          <TypeIcon type="chat" fontSize="small" color="action" />
          <Typography variant="body2">{c.title || name}</Typography>
        </Box>
      ))}
    </Block>
  )
}

function MessageButton({ user }: { user: string }) {
  const { t } = useI18n()
  const navigate = useNavigate()
  const toast = useToast()
  const open = useWrite({
    write: () => callRpcValue<"create_chat", string>("create_chat", { p_kind: "direct", p_other: user }),
    invalidates: () => [keyPrefix("chats")],
    onSuccess: (id) => void navigate(`/item/${id}`),
    onError: (e) => toast(userErrorText(e), "error"),
  })
  // The direct chat needs the chats' procedures.
  if (!isProcedureReady("create_chat")) return null
  return (
    <Button
      variant="outlined"
      size="small"
      startIcon={<ChatOutlined />}
      disabled={open.isPending}
      onClick={() => open.mutate()}
    >
      {t("pg.person.message")}
    </Button>
  )
}

function UserView({ view }: { view: UserView }) {
  const { t } = useI18n()
  const name = view.display_name || t("pg.user.fallback")
  return (
    <Stack spacing={2}>
      <Stack direction="row" spacing={1} alignItems="center">
        <PersonOutlined />
        <Typography variant="h6" component="h1" sx={{ overflowWrap: "anywhere" }} data-testid="user-name">
          {name}
        </Typography>
        {view.is_me ? <Chip size="small" label={t("pg.person.you")} /> : <MessageButton user={view.user_id} />}
      </Stack>
      {!view.is_me && <Relation user={view.user_id} />}
      <LinkedCards user={view.user_id} />
      {!view.is_me && (
        <Suspense fallback={null}>
          <UserAccessPanel user={view.user_id} name={view.display_name} />
        </Suspense>
      )}
      <Chats user={view.user_id} name={name} />
    </Stack>
  )
}

export function UserPage() {
  const { t } = useI18n()
  const { id = "" } = useParams()
  const view = useQuery(userViewQuery(id))
  const name = view.data?.display_name || t("pg.user.fallback")
  useHeader(
    () => ({
      crumbs: [
        { label: "kelvoria", to: "/" },
        { label: t("pg.user.crumb"), to: "/users" },
        { label: name, raw: true },
      ],
    }),
    [name, t],
  )
  return (
    <Box data-page="user" sx={{ display: "flex", justifyContent: "center", p: { xs: 1, sm: 2 } }}>
      <Box sx={{ width: "100%", maxWidth: 900, minWidth: 0 }}>
        {view.isError && <Typography color="error">{userErrorText(view.error)}</Typography>}
        {view.isSuccess && !view.data && <Typography>{t("pg.user.notFound")}</Typography>}
        {view.data && <UserView key={id} view={view.data} />}
      </Box>
    </Box>
  )
}
