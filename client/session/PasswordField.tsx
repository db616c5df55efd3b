import TextField from "@mui/material/TextField"
import type { KeyboardEvent } from "react"
import { useI18n } from "../i18n"
import { passwordProblems } from "./passwordRules"

interface Props {
  value: string
  onChange: (value: string) => void
  /** Show the rule's hint line and mark an unacceptable password. */
  withRule: boolean
  onEnter?: () => void
  autoFocus?: boolean
  autoComplete: string
}

/** The hidden password input shared by sign-in, sign-up and the new-password screen. */
export function PasswordField({ value, onChange, withRule, onEnter, autoFocus, autoComplete }: Props) {
  const { t } = useI18n()
  const problems = withRule && value !== "" ? passwordProblems(value) : []
  const helper = !withRule
    ? undefined
    : problems.length > 0
      ? t("profile.newPasswordNeed") + problems.map((p) => t(p)).join("; ")
      : t("profile.newPasswordHelp")

  const onKeyDown = (e: KeyboardEvent) => {
    if (e.key === "Enter" && onEnter) {
      e.preventDefault()
      onEnter()
    }
  }

  return (
    <TextField
      type="password"
      label={t("pg.login.password")}
      value={value}
      onChange={(e) => onChange(e.target.value)}
      onKeyDown={onKeyDown}
      error={problems.length > 0}
      helperText={helper}
      autoFocus={autoFocus}
      autoComplete={autoComplete}
      fullWidth
      size="small"
    />
  )
}
