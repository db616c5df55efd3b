import { useEffect } from "react"
import { BACKEND_URL, PUBLISHABLE_KEY } from "../boot/settings"

export const KEEP_ALIVE_INTERVAL_MS = 20000

type Fetch = (input: string, init: RequestInit) => Promise<unknown>

/**
 * Pings the authentication health path at once and then every 20 s, so an
 * editor holding unsaved work keeps the connection warm. Returns the stop
 * function. The ping reports nothing: failures are swallowed, the answer unread.
 */
export function startKeepAlive(
  baseUrl: string,
  key: string,
  fetchFn: Fetch = (input, init) => fetch(input, init),
): () => void {
  const url = `${baseUrl.replace(/\/+$/, "")}/auth/v1/health`
  const headers: Record<string, string> = key ? { apikey: key } : {}
  const ping = () => {
    try {
      Promise.resolve(fetchFn(url, { method: "GET", headers, cache: "no-store" })).catch(() => {})
    } catch {
      // a synchronous throw is ignored as well
    }
  }
  ping()
  const timer = setInterval(ping, KEEP_ALIVE_INTERVAL_MS)
  return () => clearInterval(timer)
}

/** While `active`, keeps the backend connection alive; stops on false or unmount. */
export function useKeepAlive(active: boolean): void {
  useEffect(() => {
    if (!active) return undefined
    return startKeepAlive(BACKEND_URL, PUBLISHABLE_KEY)
  }, [active])
}

/** The name the editors know it by. */
export const keepAlive = useKeepAlive
