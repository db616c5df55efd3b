import Alert from "@mui/material/Alert"
import Box from "@mui/material/Box"
import Button from "@mui/material/Button"
import Card from "@mui/material/Card"
import CardContent from "@mui/material/CardContent"
import CircularProgress from "@mui/material/CircularProgress"
import Divider from "@mui/material/Divider"
import Stack from "@mui/material/Stack"
import TextField from "@mui/material/TextField"
import Typography from "@mui/material/Typography"
import { useQuery } from "@tanstack/react-query"
import { useState, type ReactNode } from "react"
import { errorMessage, errorTextWithoutCode } from "../../components/errorText"
import { useWrite } from "../../components/useWrite"
import { keyPrefix } from "../../data/queryKeys"
import { formatBytes, useI18n } from "../../i18n"
import { useAccountStatus } from "../../session/accountStatus"
import { signOut } from "../../session/authApi"
import { useSession } from "../../session/SessionProvider"
import { useHeader } from "../../shell/HeaderProvider"
import { InboundAddressList } from "../mail/InboundAddressList"
import { changePassword, requestEmailChange, saveDisplayName, usageStatsQuery } from "./profileApi"
import { canSaveEmail, canSaveName, emailFieldError, nameFieldError, passwordFormState } from "./profileRules"

/**
 * A field's text that starts from the server's value and starts over whenever
 * that value changes (a save, a fresh read), keeping what the user typed in
 * between.
 */
function useSeededText(server: string): [string, (text: string) => void] {
  const [text, setText] = useState(server)
  const [seed, setSeed] = useState(server)
  if (seed !== server) {
    setSeed(server)
    setText(server)
  }
  return [text, setText]
}

interface Notice {
  severity: "success" | "info" | "error"
  text: string
}

function NoticeLine({ notice }: { notice: Notice | null }) {
  if (notice === null) return null
  return (
    <Alert severity={notice.severity} sx={{ mt: 1.5 }}>
      {notice.text}
    </Alert>
  )
}

function FieldWithSave({ field, button }: { field: ReactNode; button: ReactNode }) {
  return (
    <Stack direction="row" spacing={1} alignItems="flex-start">
      <Box sx={{ flex: 1, minWidth: 0 }}>{field}</Box>
      <Box sx={{ pt: "8px" }}>{button}</Box>
    </Stack>
  )
}

function EmailBlock({ current }: { current: string }) {
  const { t } = useI18n()
  const [text, setText] = useSeededText(current)
  const [notice, setNotice] = useState<Notice | null>(null)
  // Only the authentication service changes until the link is followed: nothing stored goes stale.
  const change = useWrite({
    write: requestEmailChange,
    invalidates: () => [],
    onMutate: () => setNotice(null),
    onSuccess: () => setNotice({ severity: "info", text: t("profile.emailChangeSent") }),
    onError: (e) => setNotice({ severity: "error", text: errorTextWithoutCode(e) }),
  })
  const enabled = canSaveEmail(text, current, change.isPending)
  return (
    <Box data-testid="profile-email">
      <FieldWithSave
        field={
          <TextField
            type="email"
            label={t("profile.email")}
            value={text}
            onChange={(e) => setText(e.target.value)}
            error={emailFieldError(text)}
            helperText={t("profile.emailChangeHelp")}
            autoComplete="email"
            fullWidth
          />
        }
        button={
          <Button variant="contained" disabled={!enabled} onClick={() => change.mutate(text)}>
            {t("common.save")}
          </Button>
        }
      />
      <NoticeLine notice={notice} />
    </Box>
  )
}

function NameBlock({ saved }: { saved: string | null }) {
  const { t } = useI18n()
  const [text, setText] = useSeededText(saved ?? "")
  // The name of the last successful save here; its notice stays while the field still shows it.
  const [justSaved, setJustSaved] = useState<string | null>(null)
  const [failure, setFailure] = useState<string | null>(null)
  const save = useWrite({
    write: saveDisplayName,
    invalidates: () => [keyPrefix("myStatus")],
    onMutate: () => {
      setFailure(null)
      setJustSaved(null)
    },
    onSuccess: (_, name) => setJustSaved(name.trim()),
    onError: (e) => setFailure(errorTextWithoutCode(e)),
  })
  const enabled = canSaveName(text, saved, save.isPending)
  const notice: Notice | null =
    failure !== null
      ? { severity: "error", text: failure }
      : justSaved !== null && text.trim() === justSaved
        ? { severity: "success", text: t("profile.nameSaved") }
        : null
  return (
    <Box data-testid="profile-name">
      <FieldWithSave
        field={
          <TextField
            label={t("profile.displayName")}
            placeholder={t("profile.displayNamePlaceholder")}
            value={text}
            onChange={(e) => setText(e.target.value)}
            error={nameFieldError(text)}
            helperText={t("profile.displayNameHelp")}
            autoComplete="nickname"
            fullWidth
          />
        }
        button={
          <Button variant="contained" disabled={!enabled} onClick={() => save.mutate(text)}>
            {t("common.save")}
          </Button>
        }
      />
      <NoticeLine notice={notice} />
    </Box>
  )
}

function StorageRow({ label, value, small }: { label: string; value: string; small?: boolean }) {
  const variant = small ? "caption" : "body2"
  return (
    <Stack direction="row" justifyContent="space-between" spacing={2}>
      <Typography variant={variant} color="text.secondary">
        {label}
      </Typography>
      <Typography variant={variant} sx={{ fontWeight: small ? undefined : 600 }}>
        {value}
      </Typography>
    </Stack>
  )
}

function StorageBlock() {
  const { t } = useI18n()
  const { data: usage, isPending, error } = useQuery(usageStatsQuery())
  return (
    <Box data-testid="profile-storage">
      <Typography variant="subtitle1" component="h2" sx={{ fontWeight: 600, mb: 1 }}>
        {t("profile.storage")}
      </Typography>
      {isPending ? (
        <CircularProgress size={22} />
      ) : error ? (
        <Alert severity="error">{errorTextWithoutCode(error)}</Alert>
      ) : (
        <Stack spacing={0.5}>
          <StorageRow label={t("profile.ownedItems")} value={String(usage.owned_items)} />
          <StorageRow label={t("profile.files")} value={String(usage.file_count)} />
          <StorageRow label={t("profile.filesSize")} value={formatBytes(usage.file_bytes)} />
          {usage.billable_bytes !== usage.file_bytes && (
            <StorageRow small label={t("profile.billableShare")} value={formatBytes(usage.billable_bytes)} />
          )}
        </Stack>
      )}
    </Box>
  )
}

function PasswordBlock() {
  const { t } = useI18n()
  const [password, setPassword] = useState("")
  const [repeat, setRepeat] = useState("")
  const [notice, setNotice] = useState<Notice | null>(null)
  const change = useWrite({
    write: changePassword,
    invalidates: () => [],
    onMutate: () => setNotice(null),
    onSuccess: () => {
      setPassword("")
      setRepeat("")
      setNotice({ severity: "success", text: t("profile.passwordChanged") })
    },
    // The authentication service's own message, as it is.
    onError: (e) => setNotice({ severity: "error", text: errorMessage(e) }),
  })
  const state = passwordFormState(password, repeat, change.isPending)
  const helper = state.passwordError
    ? t("profile.newPasswordNeed") + state.problems.map((p) => t(p)).join("; ")
    : t("profile.newPasswordHelp")
  return (
    <Box data-testid="profile-password">
      <Typography variant="subtitle1" component="h2" sx={{ fontWeight: 600, mb: 1.5 }}>
        {t("profile.changePassword")}
      </Typography>
      <Stack spacing={2}>
        <TextField
          type="password"
          label={t("profile.newPassword")}
          value={password}
          onChange={(e) => setPassword(e.target.value)}
          error={state.passwordError}
          helperText={helper}
          autoComplete="new-password"
          fullWidth
        />
        <TextField
          type="password"
          label={t("profile.repeatPassword")}
          value={repeat}
          onChange={(e) => setRepeat(e.target.value)}
          error={state.mismatch}
          helperText={state.mismatch ? t("profile.passwordsMismatch") : undefined}
          autoComplete="new-password"
          fullWidth
        />
        <Box>
          <Button variant="contained" disabled={!state.canChange} onClick={() => change.mutate(password)}>
            {t("profile.changePasswordBtn")}
          </Button>
        </Box>
      </Stack>
      <NoticeLine notice={notice} />
    </Box>
  )
}

/** The user's own account: e-mail, name, storage, password, mail senders, log-out. */
export function ProfilePage() {
  const { t } = useI18n()
  const { session } = useSession()
  const { status } = useAccountStatus(session !== null)
  useHeader(() => ({ crumbs: [{ label: "kelvoria", to: "/" }, { label: t("profile.title") }] }), [t])

  const currentEmail = status?.email ?? session?.user.email ?? ""
  return (
    <Box data-page="profile" sx={{ display: "flex", justifyContent: "center", p: { xs: 1, sm: 2 } }}>
      <Card sx={{ width: "100%", maxWidth: 560, minWidth: 0 }}>
        <CardContent>
          <Typography variant="h5" component="h1" sx={{ fontWeight: 700, mb: 3 }}>
            {t("profile.title")}
          </Typography>
          <Stack spacing={3}>
            <EmailBlock current={currentEmail} />
            <NameBlock saved={status?.display_name ?? null} />
            <Divider />
            <StorageBlock />
            <Divider />
            <PasswordBlock />
            <Divider />
            <InboundAddressList />
            <Divider />
            <Box>
              <Button variant="outlined" color="error" onClick={() => void signOut()}>
                {t("profile.logoutBtn")}
              </Button>
            </Box>
          </Stack>
        </CardContent>
      </Card>
    </Box>
  )
}
