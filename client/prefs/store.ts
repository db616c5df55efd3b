// The user's preferences: one object in the query cache, read from the
// backend, mirrored in local storage so the next start paints the right
// theme before the network answers.
import { queryOptions, useQuery, useQueryClient, type QueryClient } from "@tanstack/react-query"
import { useCallback, useEffect, useRef } from "react"
import { backend } from "../data/backend"
import { callRpc } from "../data/rpc"
import { readUserPrefs, type PrefRow } from "../data/tables"
import { queryKey } from "../data/queryKeys"

export type Prefs = Record<string, unknown>

export const PREFS_CACHE_KEY = "prefs.cache"

function isPrefsObject(v: unknown): v is Prefs {
  return typeof v === "object" && v !== null && !Array.isArray(v)
}

/** The locally cached object; undefined when there is none, it does not parse, or it is not an object. */
export function readPrefsCache(): Prefs | undefined {
  try {
    const raw = window.localStorage.getItem(PREFS_CACHE_KEY)
    if (raw === null) return undefined
    const parsed: unknown = JSON.parse(raw)
    return isPrefsObject(parsed) ? parsed : undefined
  } catch {
    return undefined
  }
}

/** Writes the local copy; storage that cannot be written is ignored. */
export function writePrefsCache(prefs: Prefs): void {
  try {
    window.localStorage.setItem(PREFS_CACHE_KEY, JSON.stringify(prefs))
  } catch {
    // the next start simply waits for the backend
  }
}

/** Rows to one object; with a key listed twice the later row wins. */
export function prefsFromRows(rows: readonly PrefRow[]): Prefs {
  const out: Prefs = {}
  for (const r of rows) out[r.key] = r.value
  return out
}

export const PREFS_KEY = queryKey("prefs")

// The account the cached object was read for: null for a read while signed
// out, undefined before any read.
let readFor: string | null | undefined

async function sessionUser(): Promise<string | null> {
  try {
    const { data } = await backend.auth.getSession()
    return data.session?.user.id ?? null
  } catch {
    return null
  }
}

/** The account whose preferences the last read brought, null when it was made signed out. */
export function prefsReadFor(): string | null | undefined {
  return readFor
}

/** Reads the user's preferences, noting whose session the read carried. */
export async function fetchPrefs(): Promise<Prefs> {
  const user = await sessionUser()
  const prefs = prefsFromRows(await readUserPrefs())
  readFor = user
  writePrefsCache(prefs)
  return prefs
}

// Every screen that reads a preference mounts at its own time during the
// start; one read serves them all for this long. Writes read again at once.
const PREFS_FRESH_MS = 60_000

export function prefsQuery() {
  return queryOptions({
    queryKey: PREFS_KEY,
    queryFn: fetchPrefs,
    initialData: readPrefsCache,
    // The local copy counts as stale, so the first screen reads the backend;
    // a read (or a write's value) stays fresh for the screens mounting after.
    staleTime: (query) => (query.state.dataUpdateCount === 0 ? 0 : PREFS_FRESH_MS),
  })
}

/**
 * Sets one preference optimistically: the new value shows at once, the
 * backend is told, a failure puts the previous object back, and the object is
 * read again in every case. Failures are not reported to the user.
 */
export async function setPref(client: QueryClient, key: string, value: unknown): Promise<void> {
  await client.cancelQueries({ queryKey: PREFS_KEY })
  const prev = client.getQueryData<Prefs>(PREFS_KEY)
  const next: Prefs = { ...(prev ?? {}), [key]: value }
  client.setQueryData<Prefs>(PREFS_KEY, next)
  writePrefsCache(next)
  try {
    await callRpc("set_pref", { p_key: key, p_value: value })
  } catch {
    if (prev !== undefined) {
      client.setQueryData<Prefs>(PREFS_KEY, prev)
      writePrefsCache(prev)
    }
  } finally {
    void client.invalidateQueries({ queryKey: PREFS_KEY })
  }
}

/** The stored value when the object has the key (even null), else the default. */
export function prefValue<T>(prefs: Prefs | undefined, key: string, fallback: T): T {
  return prefs !== undefined && Object.prototype.hasOwnProperty.call(prefs, key) ? (prefs[key] as T) : fallback
}

export type PrefSetter<T> = (value: T) => Promise<void>

/** A preference and its setter; every screen using the key sees the same value. */
export function usePref<T>(key: string, fallback: T): [T, PrefSetter<T>] {
  const client = useQueryClient()
  const { data } = useQuery(prefsQuery())
  const set = useCallback<PrefSetter<T>>((value) => setPref(client, key, value), [client, key])
  return [prefValue(data, key, fallback), set]
}

/**
 * True once preferences are available: from the cache, or after the first
 * read (even a failed one). Given the signed-in account, a cached object read
 * for another account (or signed out) is read again.
 */
export function usePrefsReady(enabled: boolean, account?: string): boolean {
  const client = useQueryClient()
  const { data, isFetched, dataUpdatedAt } = useQuery(prefsQuery())
  // Once per account, so a session that still reads as another cannot loop.
  const reread = useRef<string | undefined>(undefined)
  useEffect(() => {
    const last = prefsReadFor()
    if (!enabled || account === undefined || last === undefined || last === account) return
    if (reread.current === account) return
    reread.current = account
    void client.invalidateQueries({ queryKey: PREFS_KEY }, { cancelRefetch: false })
  }, [client, enabled, account, dataUpdatedAt])
  return enabled && (data !== undefined || isFetched)
}
