// Shared by sign-up, the new-password screen and the profile's password change.

export type PasswordProblem = "profile.pwMin8" | "profile.pwTypes"

const LOWER = /[a-zа-яё]/u
const UPPER = /[A-ZА-ЯЁ]/u
const DIGIT = /\p{Nd}/u
// A letter of any script (Greek, CJK, ...) is not a symbol, even though it is
// neither Latin nor Cyrillic and so counts as no kind at all.
const SYMBOL = /[^\p{L}\p{Nd}]/u

const MIN_LENGTH = 8
const MIN_KINDS = 3

function kindsIn(password: string): number {
  let kinds = 0
  for (const re of [LOWER, UPPER, DIGIT, SYMBOL]) {
    if (re.test(password)) kinds += 1
  }
  return kinds
}

/** The unmet requirements, length first; empty when the password is acceptable. */
export function passwordProblems(password: string): PasswordProblem[] {
  const problems: PasswordProblem[] = []
  // Count code points, not UTF-16 units, so an emoji is one character.
  if ([...password].length < MIN_LENGTH) problems.push("profile.pwMin8")
  if (kindsIn(password) < MIN_KINDS) problems.push("profile.pwTypes")
  return problems
}

export function passwordAcceptable(password: string): boolean {
  return passwordProblems(password).length === 0
}
