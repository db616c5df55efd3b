// The user's preferences: one object in the query cache, read from the
// backend, mirrored in local storage so the next start paints the right
// theme before the network answers.
import { queryOptions, useQuery, useQueryClient, type QueryClient } from "@tanstack/react-query"
import { useCallback } from "react"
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

export async function fetchPrefs(): Promise<Prefs> {
  const prefs = prefsFromRows(await readUserPrefs())
  writePrefsCache(prefs)
  return prefs
}

export function prefsQuery() {
  return queryOptions({
    queryKey: PREFS_KEY,
    queryFn: fetchPrefs,
    // Counts as stale at once, so the first screen reads the backend again.
    initialData: readPrefsCache,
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

/** True once preferences are available: from the cache, or after the first read (even a failed one). */
export function usePrefsReady(enabled: boolean): boolean {
  const { data, isFetched } = useQuery(prefsQuery())
  return enabled && (data !== undefined || isFetched)
}
