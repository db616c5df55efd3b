// Whether a title needs more than two lines, remembered per width and text so
// that a long list measures each title once. The memory is bounded: past the
// limit everything is forgotten at once, which is cheaper than keeping order.
export const CLAMP_CACHE_LIMIT = 500

export interface ClampCache {
  get(width: number, text: string): boolean | undefined
  set(width: number, text: string, clamped: boolean): void
  readonly size: number
}

export function createClampCache(limit = CLAMP_CACHE_LIMIT): ClampCache {
  let entries = new Map<string, boolean>()
  const key = (width: number, text: string) => `${Math.round(width)}\u0000${text}`
  return {
    get: (width, text) => entries.get(key(width, text)),
    set(width, text, clamped) {
      const k = key(width, text)
      if (!entries.has(k) && entries.size >= limit) entries = new Map()
      entries.set(k, clamped)
    },
    get size() {
      return entries.size
    },
  }
}

/** The one cache of all section lists. */
export const titleClampCache = createClampCache()
