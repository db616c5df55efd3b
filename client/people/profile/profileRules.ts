// When the profile page's fields count as wrong and its buttons may act.
import { passwordProblems, type PasswordProblem } from "../../session/passwordRules"
import { displayNameValid } from "../../session/nameRule"
import { isValidEmail } from "../emailSyntax"

/** The e-mail field is red when something is typed that is not an address. */
export function emailFieldError(text: string): boolean {
  return text !== "" && !isValidEmail(text)
}

/** Save asks for a change only to a valid address that is not the current one in another letter case. */
export function canSaveEmail(text: string, current: string, busy: boolean): boolean {
  const next = text.trim()
  return !busy && isValidEmail(next) && next.toLowerCase() !== current.trim().toLowerCase()
}

/** An empty name is allowed (the e-mail is shown instead); otherwise 5 to 40 characters. */
export function nameFieldError(text: string): boolean {
  return text.trim() !== "" && !displayNameValid(text)
}

export function canSaveName(text: string, saved: string | null, busy: boolean): boolean {
  const next = text.trim()
  return !busy && next !== (saved ?? "") && !nameFieldError(next)
}

export interface PasswordFormState {
  problems: PasswordProblem[]
  /** The new password is typed and not acceptable. */
  passwordError: boolean
  /** The repetition is typed and differs. */
  mismatch: boolean
  canChange: boolean
}

export function passwordFormState(password: string, repeat: string, busy: boolean): PasswordFormState {
  const problems = passwordProblems(password)
  return {
    problems,
    passwordError: password !== "" && problems.length > 0,
    mismatch: repeat !== "" && repeat !== password,
    canChange: !busy && problems.length === 0 && repeat === password,
  }
}
