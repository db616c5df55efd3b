// The session's calls to the authentication service, kept small so screens
// never touch the backend client directly and tests can replace this module.
import type { AuthChangeEvent, Session } from "@supabase/supabase-js"
import { backend } from "../data/backend"

export type { Session }

/** Error text of a failed call, or null on success. */
export type AuthResult = string | null

function messageOf(error: unknown): AuthResult {
  if (!error) return null
  if (typeof error === "object" && "message" in error && typeof error.message === "string" && error.message) {
    return error.message
  }
  // Not the library's error shape: show what it holds rather than "[object Object]".
  return typeof error === "string" ? error : JSON.stringify(error)
}

// The library reports most failures in `error`, but a thrown one must end up
// in the same message line instead of escaping the screen.
async function attempt(call: () => Promise<{ error: unknown }>): Promise<AuthResult> {
  try {
    const { error } = await call()
    return messageOf(error)
  } catch (e) {
    return messageOf(e)
  }
}

export async function readStoredSession(): Promise<Session | null> {
  try {
    const { data } = await backend.auth.getSession()
    return data.session ?? null
  } catch {
    return null
  }
}

export function onAuthChange(listener: (event: AuthChangeEvent, session: Session | null) => void): () => void {
  const { data } = backend.auth.onAuthStateChange((event, session) => listener(event, session))
  return () => data.subscription.unsubscribe()
}

export async function signInWithPassword(email: string, password: string): Promise<AuthResult> {
  return attempt(() => backend.auth.signInWithPassword({ email, password }))
}

export async function signUp(email: string, password: string, displayName: string): Promise<AuthResult> {
  return attempt(() => backend.auth.signUp({ email, password, options: { data: { display_name: displayName } } }))
}

export async function requestPasswordReset(email: string, redirectTo: string): Promise<AuthResult> {
  return attempt(() => backend.auth.resetPasswordForEmail(email, { redirectTo }))
}

export async function updatePassword(password: string): Promise<AuthResult> {
  return attempt(() => backend.auth.updateUser({ password }))
}

export async function signOut(): Promise<AuthResult> {
  return attempt(() => backend.auth.signOut({ scope: "global" }))
}
