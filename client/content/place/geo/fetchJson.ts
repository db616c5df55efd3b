// One GET to an outside service with a deadline. Failures come back as a
// GeocodeError whose kind the editor turns into a message.

export type GeocodeFailure = "timeout" | "offline" | "status" | "garbage"

export class GeocodeError extends Error {
  constructor(
    readonly kind: GeocodeFailure,
    detail: string,
  ) {
    super(detail)
    this.name = "GeocodeError"
  }
}

/** Reads a URL as JSON; the injected form is what the modules' tests replace. */
export type FetchJson = (url: string, signal?: AbortSignal) => Promise<unknown>

/** A geocoder that does not answer within this time is given up. */
export const GEOCODE_TIMEOUT_MS = 8000

export function fetchJsonWithin(timeoutMs: number = GEOCODE_TIMEOUT_MS): FetchJson {
  return async (url, outer) => {
    const ctl = new AbortController()
    let timedOut = false
    const timer = setTimeout(() => {
      timedOut = true
      ctl.abort()
    }, timeoutMs)
    const follow = () => ctl.abort()
    outer?.addEventListener("abort", follow)
    try {
      let res: Response
      try {
        res = await fetch(url, { signal: ctl.signal, headers: { Accept: "application/json" } })
      } catch (e) {
        if (timedOut) throw new GeocodeError("timeout", `${Math.round(timeoutMs / 1000)} s`)
        if (outer?.aborted) throw e
        throw new GeocodeError("offline", e instanceof Error ? e.message : String(e))
      }
      if (!res.ok) throw new GeocodeError("status", String(res.status))
      let text: string
      try {
        text = await res.text()
      } catch (e) {
        if (timedOut) throw new GeocodeError("timeout", `${Math.round(timeoutMs / 1000)} s`)
        throw new GeocodeError("offline", e instanceof Error ? e.message : String(e))
      }
      try {
        return JSON.parse(text) as unknown
      } catch {
        throw new GeocodeError("garbage", text.slice(0, 60))
      }
    } finally {
      clearTimeout(timer)
      outer?.removeEventListener("abort", follow)
    }
  }
}
