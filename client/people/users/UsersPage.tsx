// The users the caller has to do with, or, with three letters typed, everyone
// approved whose name matches.
import PersonOutlined from "@mui/icons-material/PersonOutlined"
import Box from "@mui/material/Box"
import Card from "@mui/material/Card"
import CardContent from "@mui/material/CardContent"
import Chip from "@mui/material/Chip"
import CircularProgress from "@mui/material/CircularProgress"
import Stack from "@mui/material/Stack"
import TextField from "@mui/material/TextField"
import Typography from "@mui/material/Typography"
import { useQuery } from "@tanstack/react-query"
import { useState } from "react"
import { useNavigate } from "react-router"
import { errorMessage } from "../../components/errorText"
import { useSession } from "../../session/SessionProvider"
import { useI18n } from "../../i18n"
import { useHeader } from "../../shell/HeaderProvider"
import { myContactsQuery, myUsersQuery, searchUsersQuery } from "./usersApi"

/** The users page searches from three characters on; fewer keep the own list. */
export const SEARCH_FROM = 3

export function UsersPage() {
  const { t } = useI18n()
  const navigate = useNavigate()
  const { session } = useSession()
  const me = session?.user.id
  useHeader(() => ({ crumbs: [{ label: "kelvoria", to: "/" }, { label: t("nav.users") }] }), [t])
  const [text, setText] = useState("")
  const searching = text.trim().length >= SEARCH_FROM
  const search = useQuery({ ...searchUsersQuery(text, "dir"), enabled: searching })
  const mine = useQuery({ ...myUsersQuery(), enabled: !searching })
  const contacts = useQuery(myContactsQuery(false))
  const read = searching ? search : mine
  const rows = searching
    ? (search.data ?? []).map((u) => ({ ...u, trust: "neutral", reachable: true }))
    : (mine.data ?? [])
  const cardOf = (user: string) => contacts.data?.find((c) => c.linked_user_id === user)?.title

  return (
    <Box data-page="users" sx={{ display: "flex", justifyContent: "center", p: { xs: 1, sm: 2 } }}>
      <Card sx={{ width: "100%", maxWidth: 900 }}>
        <CardContent>
          <Stack direction="row" alignItems="center" spacing={1} sx={{ mb: 1 }}>
            <Typography variant="h6" component="h2" sx={{ fontWeight: 700, flex: 1 }}>
              {t("nav.users")}
            </Typography>
            <TextField
              size="small"
              placeholder={t("sec.common.searchPlaceholder")}
              value={text}
              onChange={(e) => setText(e.target.value)}
              sx={{ width: { xs: 120, sm: 160 } }}
              slotProps={{ htmlInput: { "data-testid": "users-search" } }}
            />
          </Stack>
          {read.isPending && read.fetchStatus !== "idle" && <CircularProgress size={24} />}
          {read.error && <Typography color="error">{errorMessage(read.error)}</Typography>}
          {read.isSuccess && rows.length === 0 && (
            <Typography color="text.secondary">{t(searching ? "pg.users.notFound" : "pg.users.empty")}</Typography>
          )}
          {rows.map((u) => {
            const card = cardOf(u.user_id)
            return (
              <Box
                key={u.user_id}
                role="link"
                data-user-row={u.display_name ?? ""}
                onClick={() => void navigate(`/user/${u.user_id}`)}
                sx={{
                  display: "flex",
                  alignItems: "center",
                  gap: 1,
                  py: 0.75,
                  px: 1,
                  cursor: "pointer",
                  borderTop: 1,
                  borderColor: "divider",
                  "&:hover": { bgcolor: "action.hover" },
                }}
              >
                <PersonOutlined fontSize="small" color="action" />
                <Box sx={{ flex: 1, minWidth: 0 }}>
                  <Typography sx={{ overflowWrap: "anywhere" }}>{u.display_name || t("pg.noName")}</Typography>
                  {card && (
                    <Typography variant="caption" color="text.secondary">
                      {card}
                    </Typography>
                  )}
                </Box>
                {u.user_id === me ? (
                  <Chip size="small" label={t("pg.person.you")} />
                ) : u.trust === "blocked" ? (
                  <Chip size="small" variant="outlined" label={t("pg.user.trustBlocked")} />
                ) : !u.reachable ? (
                  <Chip size="small" variant="outlined" color="warning" label={t("pg.user.unreachable")} />
                ) : null}
              </Box>
            )
          })}
        </CardContent>
      </Card>
    </Box>
  )
}
