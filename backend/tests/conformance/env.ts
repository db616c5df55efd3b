// Shared set-up of the conformance suites: the gateway under test, clients
// made by the official library, the local outbox, and a record of every secret
// used, so the runner can prove none reached the gateway's log.
import { appendFileSync, readFileSync } from "node:fs"
import path from "node:path"
import { randomBytes } from "node:crypto"
import { createClient, type SupabaseClient } from "@supabase/supabase-js"

function required(name: string): string {
  const v = process.env[name]
  if (!v) throw new Error(`${name} is not set: run scripts/test.d/40-backend-conformance.sh`)
  return v
}

export const URL_BASE = required("KELVORIA_TEST_URL")
export const KEY = required("KELVORIA_TEST_KEY")
export const DATA_DIR = required("KELVORIA_TEST_DATA_DIR")
const SECRETS_FILE = required("KELVORIA_TEST_SECRETS_FILE")

export const SITE_URL = "http://localhost:5173"

/**
 * Remembers a password or token; the runner greps the gateway log for each.
 * Very short values (deliberately bad inputs) would match by chance.
 */
export function secret<T extends string | undefined | null>(value: T): T {
  if (value && value.length >= 8) appendFileSync(SECRETS_FILE, value + "\n")
  return value
}

export function memoryStorage() {
  const items = new Map<string, string>()
  return {
    getItem: (k: string) => items.get(k) ?? null,
    setItem: (k: string, v: string) => void items.set(k, v),
    removeItem: (k: string) => void items.delete(k),
  }
}

/**
 * Node 20 has no WebSocket; the suites never open the realtime channel, so a
 * transport that refuses to connect stands in for one.
 */
class NoWebSocket {
  constructor() {
    throw new Error("the conformance suites do not use the realtime channel")
  }
}
type Transport = NonNullable<NonNullable<Parameters<typeof createClient>[2]>["realtime"]>["transport"]
export const realtime = { transport: NoWebSocket as unknown as Transport }

export function client(): SupabaseClient {
  return createClient(URL_BASE, KEY, {
    auth: { persistSession: true, storage: memoryStorage(), autoRefreshToken: false, detectSessionInUrl: false },
    realtime,
  })
}

let counter = 0
export function uniqueEmail(tag = "user"): string {
  counter += 1
  return `${tag}.${Date.now().toString(36)}${counter}${randomBytes(3).toString("hex")}@example.com`
}

/** A display name of 5-40 characters that no one else has. */
export function uniqueName(tag = "Tester"): string {
  return `${tag} ${randomBytes(4).toString("hex")}`
}

export function password(): string {
  return secret(`Pw-${randomBytes(9).toString("base64url")}9a`)
}

export interface Account {
  email: string
  password: string
  name: string
  client: SupabaseClient
  userId: string
  accessToken: string
}

/** Signs up (and so signs in) a fresh account with its own client. */
export async function newAccount(tag = "user"): Promise<Account> {
  const email = uniqueEmail(tag)
  const pw = password()
  const name = uniqueName()
  const c = client()
  const { data, error } = await c.auth.signUp({ email, password: pw, options: { data: { display_name: name } } })
  if (error) throw error
  if (!data.session || !data.user) throw new Error("sign-up gave no session")
  secret(data.session.access_token)
  secret(data.session.refresh_token)
  return { email, password: pw, name, client: c, userId: data.user.id, accessToken: data.session.access_token }
}

/** The local administrator, signed in with the password from the data directory. */
export async function admin(): Promise<SupabaseClient> {
  const pw = secret(readFileSync(path.join(DATA_DIR, "admin-password.txt"), "utf8").trim())
  const c = client()
  const { data, error } = await c.auth.signInWithPassword({ email: "admin@kelvoria.local", password: pw })
  if (error) throw error
  secret(data.session?.access_token)
  secret(data.session?.refresh_token)
  return c
}

/** A signed-up account that the administrator has approved. */
export async function approvedAccount(tag = "user"): Promise<Account> {
  const a = await newAccount(tag)
  const adm = await admin()
  const { error } = await adm.rpc("set_user_approved", { p_user: a.userId, p_approved: true })
  if (error) throw error
  return a
}

export interface Mail {
  id: string
  to: string
  subject: string
  text: string
  links: string[]
}

/** The newest mail to `to` in the outbox, waiting a little for it. */
export async function latestMail(to: string): Promise<Mail> {
  for (let i = 0; i < 50; i++) {
    const res = await fetch(`${URL_BASE}/_local/outbox`)
    const all = (await res.json()) as Mail[]
    const mine = all.filter((m) => m.to === to)
    if (mine.length > 0) {
      const m = mine[mine.length - 1]
      m.links.forEach((l) => secret(new globalThis.URL(l).searchParams.get("token")))
      return m
    }
    await new Promise((r) => setTimeout(r, 100))
  }
  throw new Error(`no mail to ${to}`)
}

/** Parameters of a URL fragment ("#a=1&b=2"). */
export function fragment(location: string): Record<string, string> {
  const hash = location.slice(location.indexOf("#") + 1)
  return Object.fromEntries(new URLSearchParams(hash))
}

export async function raw(pathAndQuery: string, init: RequestInit = {}): Promise<Response> {
  return fetch(URL_BASE + pathAndQuery, init)
}

export async function healthy(): Promise<boolean> {
  const res = await fetch(`${URL_BASE}/auth/v1/health`)
  return res.status === 200
}
