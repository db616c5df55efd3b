import Box from "@mui/material/Box"
import Button from "@mui/material/Button"
import Paper from "@mui/material/Paper"
import Tab from "@mui/material/Tab"
import Tabs from "@mui/material/Tabs"
import TextField from "@mui/material/TextField"
import Typography from "@mui/material/Typography"
import { useRef, useState, type KeyboardEvent } from "react"
import { useI18n } from "../i18n"
import { displayNameAvailable } from "./accountApi"
import { requestPasswordReset, signInWithPassword, signUp } from "./authApi"
import { LOCAL_OUTBOX } from "./localOutbox"
import { displayNameValid } from "./nameRule"
import { passwordAcceptable } from "./passwordRules"
import { PasswordField } from "./PasswordField"
import { emailReturnAddress } from "./returnAddress"

type Tab = "signIn" | "signUp"
type Message = { kind: "error" | "success"; text: string; mailSent?: boolean } | null

function MessageLine({ message }: { message: Message }) {
  if (!message) return null
  return (
    <Typography
      role={message.kind === "error" ? "alert" : "status"}
      variant="body2"
      sx={{ color: message.kind === "error" ? "error.main" : "success.main", whiteSpace: "pre-wrap" }}
    >
      {message.text}
    </Typography>
  )
}

/**
 * The signed-out card: sign in / sign up, or the password-recovery request.
 * `outbox` is where mail can be read when the backend keeps it instead of
 * sending it (the local backend); the mail notice then points there.
 */
export function SignInCard({ outbox = LOCAL_OUTBOX }: { outbox?: string | null }) {
  const { t } = useI18n()
  const [mode, setMode] = useState<"form" | "recover">("form")
  const [tab, setTab] = useState<Tab>("signIn")
  const [email, setEmail] = useState("")
  const [name, setName] = useState("")
  const [password, setPassword] = useState("")
  const [busy, setBusy] = useState(false)
  // The state lags one render behind; the ref stops a second call fired
  // before the disabled button has re-rendered.
  const busyRef = useRef(false)
  const [message, setMessage] = useState<Message>(null)

  const signingUp = tab === "signUp"
  const nameInError = name !== "" && !displayNameValid(name)
  const canSubmit =
    !busy && email !== "" && password !== "" && (!signingUp || (displayNameValid(name) && passwordAcceptable(password)))

  const begin = (): boolean => {
    if (busyRef.current) return false
    busyRef.current = true
    setBusy(true)
    return true
  }
  const end = () => {
    busyRef.current = false
    setBusy(false)
  }

  const submit = async () => {
    if (!canSubmit || !begin()) return
    setMessage(null)
    try {
      if (!signingUp) {
        const error = await signInWithPassword(email, password)
        if (error) setMessage({ kind: "error", text: error })
        return
      }
      const trimmed = name.trim()
      let free: boolean
      try {
        free = await displayNameAvailable(trimmed)
      } catch {
        return
      }
      if (!free) {
        setMessage({ kind: "error", text: t("pg.login.nameTaken") })
        return
      }
      const error = await signUp(email, password, trimmed)
      setMessage(error ? { kind: "error", text: error } : { kind: "success", text: t("pg.login.accountCreated") })
    } finally {
      end()
    }
  }

  const sendReset = async () => {
    if (busyRef.current) return
    if (email === "") {
      setMessage({ kind: "error", text: t("pg.login.resetEmailNeeded") })
      return
    }
    if (!begin()) return
    setMessage(null)
    try {
      const error = await requestPasswordReset(email, emailReturnAddress())
      setMessage(
        error ? { kind: "error", text: error } : { kind: "success", text: t("pg.login.resetSent"), mailSent: true },
      )
    } finally {
      end()
    }
  }

  const onRecoverKey = (e: KeyboardEvent) => {
    if (e.key === "Enter") {
      e.preventDefault()
      void sendReset()
    }
  }

  const goTo = (next: "form" | "recover") => {
    setMode(next)
    setMessage(null)
  }

  return (
    <Paper sx={{ width: 360, maxWidth: "100%", p: 4, boxSizing: "border-box" }}>
      <Typography variant="body2" sx={{ color: "text.secondary", mb: 2 }}>
        {t("pg.login.byInvite")}
      </Typography>

      {mode === "form" ? (
        <Box sx={{ display: "flex", flexDirection: "column", gap: 2 }}>
          <Tabs
            value={tab}
            onChange={(_e, next: Tab) => {
              setTab(next)
              setMessage(null)
            }}
            variant="fullWidth"
          >
            <Tab value="signIn" label={t("pg.login.signIn")} sx={{ textTransform: "none" }} />
            <Tab value="signUp" label={t("pg.login.signUp")} sx={{ textTransform: "none" }} />
          </Tabs>
          <TextField
            type="email"
            label={t("pg.login.email")}
            value={email}
            onChange={(e) => setEmail(e.target.value)}
            autoComplete="email"
            fullWidth
            size="small"
          />
          {signingUp && (
            <TextField
              label={t("profile.displayName")}
              placeholder={t("pg.login.namePlaceholder")}
              helperText={t("pg.login.nameHelp")}
              value={name}
              onChange={(e) => setName(e.target.value)}
              error={nameInError}
              autoComplete="nickname"
              fullWidth
              size="small"
            />
          )}
          <PasswordField
            value={password}
            onChange={setPassword}
            withRule={signingUp}
            onEnter={() => void submit()}
            autoComplete={signingUp ? "new-password" : "current-password"}
          />
          <MessageLine message={message} />
          <Button variant="contained" disabled={!canSubmit} onClick={() => void submit()} fullWidth>
            {signingUp ? t("pg.login.registerBtn") : t("pg.login.loginBtn")}
          </Button>
          {!signingUp && (
            <Button size="small" onClick={() => goTo("recover")} sx={{ alignSelf: "center" }}>
              {t("pg.login.forgot")}
            </Button>
          )}
        </Box>
      ) : (
        <Box sx={{ display: "flex", flexDirection: "column", gap: 2 }}>
          <Typography variant="h6" component="h1">
            {t("pg.login.forgotTitle")}
          </Typography>
          <Typography variant="body2" sx={{ color: "text.secondary" }}>
            {t("pg.login.forgotHint")}
          </Typography>
          <TextField
            type="email"
            label={t("pg.login.email")}
            value={email}
            onChange={(e) => setEmail(e.target.value)}
            onKeyDown={onRecoverKey}
            autoComplete="email"
            autoFocus
            fullWidth
            size="small"
          />
          <MessageLine message={message} />
          {message?.mailSent && outbox && (
            <Typography
              variant="body2"
              data-testid="local-outbox"
              sx={{ color: "text.secondary", overflowWrap: "anywhere" }}
            >
              {t("pg.login.localOutbox", { url: outbox })}
            </Typography>
          )}
          <Button variant="contained" disabled={busy || email === ""} onClick={() => void sendReset()} fullWidth>
            {t("pg.login.sendReset")}
          </Button>
          <Button size="small" onClick={() => goTo("form")} sx={{ alignSelf: "center" }}>
            {t("pg.login.backToLogin")}
          </Button>
        </Box>
      )}
    </Paper>
  )
}
