import { BACKEND_URL } from "../boot/settings"

const LOOPBACK = new Set(["127.0.0.1", "localhost", "[::1]"])

/**
 * Where account mail can be read when the build talks to the local backend:
 * that backend sends none and lists what it kept at "/_local/outbox". Null
 * for any other backend, whose mail really goes out.
 */
export function localOutboxAddress(backendUrl: string): string | null {
  try {
    const url = new URL(backendUrl)
    return LOOPBACK.has(url.hostname) ? `${url.origin}/_local/outbox` : null
  } catch {
    return null
  }
}

export const LOCAL_OUTBOX = localOutboxAddress(BACKEND_URL)
