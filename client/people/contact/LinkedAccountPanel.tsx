// The account a contact card is linked to: open it, message it, unlink it,
// or find one to link.
import AlternateEmail from "@mui/icons-material/AlternateEmail"
import LinkOffOutlined from "@mui/icons-material/LinkOffOutlined"
import PersonOutlined from "@mui/icons-material/PersonOutlined"
import Box from "@mui/material/Box"
import Button from "@mui/material/Button"
import Chip from "@mui/material/Chip"
import DialogActions from "@mui/material/DialogActions"
import DialogContent from "@mui/material/DialogContent"
import DialogTitle from "@mui/material/DialogTitle"
import IconButton from "@mui/material/IconButton"
import List from "@mui/material/List"
import ListItemButton from "@mui/material/ListItemButton"
import ListItemIcon from "@mui/material/ListItemIcon"
import ListItemText from "@mui/material/ListItemText"
import Paper from "@mui/material/Paper"
import TextField from "@mui/material/TextField"
import Tooltip from "@mui/material/Tooltip"
import Typography from "@mui/material/Typography"
import { useQuery } from "@tanstack/react-query"
import { useState } from "react"
import { useNavigate } from "react-router"
import { useToast } from "../../components/ToastHost"
import { userErrorText } from "../../components/errorText"
import { useWrite } from "../../components/useWrite"
import { isReadOnly } from "../../data/levels"
import { keyPrefix } from "../../data/queryKeys"
import { useI18n } from "../../i18n"
import { AppDialog } from "../../shell/AppDialog"
import { linkContactAccount, personQuery, searchUsersQuery } from "../users/usersApi"

function AccountLinkDialog({ onPick, onClose }: { onPick: (user: string) => void; onClose: () => void }) {
  const { t } = useI18n()
  const [text, setText] = useState("")
  const searching = text.trim() !== ""
  const hits = useQuery({ ...searchUsersQuery(text, "link"), enabled: searching })
  return (
    <AppDialog open onClose={onClose} maxWidth="xs" fullWidth>
      <DialogTitle>{t("sec.people.linkTitle")}</DialogTitle>
      <DialogContent>
        <TextField
          autoFocus
          fullWidth
          size="small"
          placeholder={t("pg.userSearchPlaceholder")}
          value={text}
          onChange={(e) => setText(e.target.value)}
          slotProps={{ htmlInput: { "data-testid": "account-link-search" } }}
          sx={{ mt: 0.5 }}
        />
        {searching && hits.isSuccess && hits.data.length === 0 && (
          <Typography color="text.secondary" sx={{ py: 1 }}>
            {t("pg.notFoundOrExists")}
          </Typography>
        )}
        <List dense>
          {(searching ? (hits.data ?? []) : []).map((u) => (
            <ListItemButton key={u.user_id} data-link-user={u.display_name ?? ""} onClick={() => onPick(u.user_id)}>
              <ListItemIcon>
                <PersonOutlined fontSize="small" />
              </ListItemIcon>
              <ListItemText primary={u.display_name || t("pg.noName")} />
            </ListItemButton>
          ))}
        </List>
      </DialogContent>
      <DialogActions>
        <Button onClick={onClose}>{t("pg.close")}</Button>
      </DialogActions>
    </AppDialog>
  )
}

export function LinkedAccountPanel({ contact, level }: { contact: string; level: string | null }) {
  const { t } = useI18n()
  const navigate = useNavigate()
  const toast = useToast()
  const [linking, setLinking] = useState(false)
  const person = useQuery(personQuery(contact))
  const link = useWrite({
    write: (user: string | null) => linkContactAccount(contact, user),
    invalidates: () => [keyPrefix("person", contact), keyPrefix("items", "contact")],
    onSuccess: () => setLinking(false),
    onError: (e) => toast(userErrorText(e), "error"),
  })
  const p = person.data
  const locked = isReadOnly(level)
  return (
    <Paper variant="outlined" sx={{ mt: 1.5 }} data-testid="linked-account">
      <Box sx={{ display: "flex", alignItems: "center", gap: 1, px: 1.5, minHeight: 44, flexWrap: "wrap" }}>
        <Typography variant="subtitle1" component="h2" sx={{ fontWeight: 600, mr: 1 }}>
          {t("sec.people.systemUser")}
        </Typography>
        {p?.linked_user_id ? (
          <>
            <Tooltip title={t("sec.people.openUser")}>
              <Chip
                variant="outlined"
                icon={<AlternateEmail />}
                label={p.handle || t("sec.people.accountFallback")}
                onClick={() => void navigate(`/user/${p.linked_user_id}`)}
                data-testid="linked-account-chip"
              />
            </Tooltip>
            {p.is_me && <Chip size="small" label={t("sec.people.you")} />}
            <Box sx={{ flex: 1 }} />
            <Tooltip title={t("sec.people.unlinkTip")}>
              <span>
                <IconButton
                  size="small"
                  aria-label={t("sec.people.unlinkTip")}
                  disabled={locked || link.isPending}
                  onClick={() => link.mutate(null)}
                >
                  <LinkOffOutlined fontSize="small" />
                </IconButton>
              </span>
            </Tooltip>
          </>
        ) : (
          p !== undefined && (
            <>
              <Typography variant="body2" color="text.secondary" sx={{ flex: 1 }}>
                {t("sec.people.notLinked")}
              </Typography>
              <Button
                size="small"
                disabled={locked}
                onClick={() => setLinking(true)}
                data-testid="linked-account-choose"
              >
                {t("sec.people.choose")}
              </Button>
            </>
          )
        )}
      </Box>
      {linking && <AccountLinkDialog onPick={(u) => link.mutate(u)} onClose={() => setLinking(false)} />}
    </Paper>
  )
}
