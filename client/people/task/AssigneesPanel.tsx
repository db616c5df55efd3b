// The assignees of a task, as a panel of its page: each with their level,
// removable; the add button opens the picker of users to assign.
import AddOutlined from "@mui/icons-material/AddOutlined"
import CloseOutlined from "@mui/icons-material/CloseOutlined"
import PersonOutlined from "@mui/icons-material/PersonOutlined"
import Box from "@mui/material/Box"
import Button from "@mui/material/Button"
import DialogActions from "@mui/material/DialogActions"
import DialogContent from "@mui/material/DialogContent"
import DialogTitle from "@mui/material/DialogTitle"
import IconButton from "@mui/material/IconButton"
import List from "@mui/material/List"
import ListItemButton from "@mui/material/ListItemButton"
import ListItemIcon from "@mui/material/ListItemIcon"
import ListItemText from "@mui/material/ListItemText"
import TextField from "@mui/material/TextField"
import Tooltip from "@mui/material/Tooltip"
import Typography from "@mui/material/Typography"
import { queryOptions, useQuery } from "@tanstack/react-query"
import { useState } from "react"
import { useNavigate } from "react-router"
import { userErrorText } from "../../components/errorText"
import { useToast } from "../../components/ToastHost"
import { useWrite } from "../../components/useWrite"
import { isProcedureReady } from "../../data/pendingProcedures"
import { keyPrefix, queryKey } from "../../data/queryKeys"
import { callRpcValue, rowsOf } from "../../data/rpc"
import { useI18n } from "../../i18n"
import { SectionCard } from "../../items/sections/SectionCard"
import { useSession } from "../../session/SessionProvider"
import { AppDialog } from "../../shell/AppDialog"
import { myContactsQuery, type ContactRow, type UserHit } from "../users/usersApi"
import { assigneesQuery, assignUser, unassignUser } from "./taskCalls"

export const SEARCH_MIN = 3

export interface Candidate {
  user_id: string
  name: string | null
}

/**
 * Who the picker offers: below three typed characters the contacts linked to
 * an account (named by handle, else title), from three on the search's hits;
 * either way without those already assigned.
 */
export function assigneeCandidates(
  text: string,
  contacts: readonly ContactRow[],
  hits: readonly UserHit[],
  assigned: ReadonlySet<string>,
): Candidate[] {
  const list: Candidate[] =
    text.trim().length < SEARCH_MIN
      ? contacts
          .filter((c) => c.linked_user_id)
          .map((c) => ({ user_id: c.linked_user_id as string, name: c.handle || c.title }))
      : hits.map((h) => ({ user_id: h.user_id, name: h.display_name }))
  const seen = new Set<string>()
  return list.filter((c) => !assigned.has(c.user_id) && !seen.has(c.user_id) && (seen.add(c.user_id), true))
}

function assignSearchQuery(text: string) {
  return queryOptions({
    queryKey: queryKey("searchUsers", text, "assign"),
    queryFn: async () =>
      rowsOf<UserHit>(await callRpcValue("search_users", { p_query: text, p_limit: 20, p_exclude_carded: false })),
  })
}

function AssigneePicker({
  task,
  assigned,
  onClose,
}: {
  task: string
  assigned: ReadonlySet<string>
  onClose: () => void
}) {
  const { t } = useI18n()
  const toast = useToast()
  const [text, setText] = useState("")
  const searching = text.trim().length >= SEARCH_MIN
  const contacts = useQuery({ ...myContactsQuery(false), enabled: isProcedureReady("list_my_contacts") })
  const hits = useQuery({ ...assignSearchQuery(text), enabled: searching })
  const assign = useWrite({
    write: (user: string) => assignUser(task, user),
    invalidates: () => [keyPrefix("assignees", task), keyPrefix("taskAssignees"), keyPrefix("pendingTasks")],
    onSuccess: () => onClose(),
    onError: (e) => toast(userErrorText(e)),
  })
  const list = assigneeCandidates(text, contacts.data ?? [], searching ? (hits.data ?? []) : [], assigned)
  return (
    <AppDialog open onClose={onClose} maxWidth="xs" fullWidth>
      <DialogTitle>{t("sec.assignees.pickTitle")}</DialogTitle>
      <DialogContent>
        <TextField
          autoFocus
          fullWidth
          size="small"
          placeholder={t("sec.assignees.searchPlaceholder")}
          value={text}
          onChange={(e) => setText(e.target.value)}
          slotProps={{ htmlInput: { "aria-label": t("sec.assignees.searchPlaceholder") } }}
          sx={{ mt: 1 }}
        />
        {list.length > 0 ? (
          <List dense data-testid="assignee-candidates">
            {list.map((c) => (
              <ListItemButton key={c.user_id} disabled={assign.isPending} onClick={() => assign.mutate(c.user_id)}>
                <ListItemIcon>
                  <PersonOutlined fontSize="small" />
                </ListItemIcon>
                <ListItemText primary={c.name ?? "?"} />
              </ListItemButton>
            ))}
          </List>
        ) : (
          <Typography variant="body2" color="text.secondary" sx={{ py: 1.5 }}>
            {t(searching ? "sec.people.userNotFound" : "sec.assignees.hint")}
          </Typography>
        )}
      </DialogContent>
      <DialogActions>
        <Button onClick={onClose}>{t("sec.common.close")}</Button>
      </DialogActions>
    </AppDialog>
  )
}

// i18n-keys: misc.level.*
export default function AssigneesPanel({ task, order = 0 }: { task: string; order?: number }) {
  const { t } = useI18n()
  const toast = useToast()
  const navigate = useNavigate()
  const { session } = useSession()
  const me = session?.user.id ?? null
  const [picking, setPicking] = useState(false)
  const rows = useQuery(assigneesQuery(task))
  const remove = useWrite({
    write: (user: string) => unassignUser(task, user),
    invalidates: () => [keyPrefix("assignees", task), keyPrefix("taskAssignees"), keyPrefix("pendingTasks")],
    onError: (e) => toast(userErrorText(e)),
  })
  const list = rows.data ?? []
  return (
    <SectionCard
      title={t("sec.assignees.title")}
      type="task"
      host
      scope="host"
      order={order}
      empty={rows.isSuccess && list.length === 0}
      addButtons={[
        {
          key: "assign",
          label: t("sec.assignees.add"),
          icon: <AddOutlined fontSize="small" />,
          onClick: () => setPicking(true),
        },
      ]}
    >
      <List dense data-testid="assignees">
        {list.map((a) => (
          <Box key={a.user_id} sx={{ display: "flex", alignItems: "center" }} data-assignee={a.user_id}>
            <ListItemButton onClick={() => void navigate(`/user/${a.user_id}`)}>
              <ListItemIcon>
                <PersonOutlined fontSize="small" />
              </ListItemIcon>
              <ListItemText
                primary={a.user_id === me ? t("sec.people.you") : (a.name ?? "?")}
                secondary={a.level ? t(`misc.level.${a.level}`) : null}
              />
            </ListItemButton>
            <Tooltip title={t("common.remove")}>
              <span>
                <IconButton
                  size="small"
                  aria-label={t("common.remove")}
                  disabled={remove.isPending}
                  onClick={() => remove.mutate(a.user_id)}
                >
                  <CloseOutlined fontSize="small" />
                </IconButton>
              </span>
            </Tooltip>
          </Box>
        ))}
      </List>
      {picking && (
        <AssigneePicker task={task} assigned={new Set(list.map((a) => a.user_id))} onClose={() => setPicking(false)} />
      )}
    </SectionCard>
  )
}
