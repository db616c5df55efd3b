import Box from "@mui/material/Box"
import Button from "@mui/material/Button"
import Paper from "@mui/material/Paper"
import Typography from "@mui/material/Typography"
import { useRef, useState } from "react"
import { useI18n } from "../i18n"
import { updatePassword } from "./authApi"
import { passwordAcceptable } from "./passwordRules"
import { PasswordField } from "./PasswordField"
import { useSession } from "./SessionProvider"

/** Shown after a password-recovery link, whoever is signed in. */
export function NewPasswordScreen() {
  const { t } = useI18n()
  const { clearRecovery } = useSession()
  const [password, setPassword] = useState("")
  const [busy, setBusy] = useState(false)
  const busyRef = useRef(false)
  const [error, setError] = useState("")

  const canSave = !busy && passwordAcceptable(password)

  const save = async () => {
    if (!canSave || busyRef.current) return
    busyRef.current = true
    setBusy(true)
    setError("")
    try {
      const failure = await updatePassword(password)
      if (failure) setError(failure)
      else clearRecovery()
    } finally {
      busyRef.current = false
      setBusy(false)
    }
  }

  return (
    <Box
      sx={{
        minHeight: "100vh",
        display: "flex",
        alignItems: "center",
        justifyContent: "center",
        p: 2,
        boxSizing: "border-box",
        bgcolor: (theme) =>
          theme.palette.mode === "light" ? theme.palette.grey[100] : theme.palette.background.default,
      }}
    >
      <Paper
        sx={{
          width: 360,
          maxWidth: "100%",
          p: 4,
          boxSizing: "border-box",
          display: "flex",
          flexDirection: "column",
          gap: 2,
        }}
      >
        <Typography variant="h6" component="h1">
          {t("pg.reset.title")}
        </Typography>
        <PasswordField
          value={password}
          onChange={setPassword}
          withRule
          onEnter={() => void save()}
          autoFocus
          autoComplete="new-password"
        />
        {error && (
          <Typography role="alert" variant="body2" sx={{ color: "error.main" }}>
            {error}
          </Typography>
        )}
        <Button variant="contained" disabled={!canSave} onClick={() => void save()} fullWidth>
          {t("pg.reset.save")}
        </Button>
      </Paper>
    </Box>
  )
}
