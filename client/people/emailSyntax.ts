// The one e-mail check of the client's own forms: something, "@", something,
// ".", something, none of it white space or a further "@". The backend checks
// sender addresses with the same rule.
const EMAIL = /^[^\s@]+@[^\s@]+\.[^\s@]+$/

/** Whether the text, trimmed, has the shape of an e-mail address. */
export function isValidEmail(text: string): boolean {
  return EMAIL.test(text.trim())
}
