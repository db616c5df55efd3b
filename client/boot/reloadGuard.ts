// Inlined into the boot page's head (the build inlines these functions' own
// source text), so both must stay self-contained.

interface GuardStorage {
  getItem(key: string): string | null
  setItem(key: string, value: string): void
}

/**
 * Decides whether a failed load of `target` should reload the page: only a
 * script or link under "/assets/" (a hashed file a newer deployment removed),
 * and at most once every 10 seconds per tab, remembered in "chunkReloadTs".
 * Without usable storage it never reloads, so it cannot loop.
 */
export function shouldReloadForAssetError(
  target: EventTarget | null,
  storage: GuardStorage | null,
  now: number,
): boolean {
  const el = target as { nodeName?: unknown; src?: unknown; href?: unknown } | null
  if (!el || typeof el.nodeName !== "string") return false
  const tag = el.nodeName.toUpperCase()
  if (tag !== "SCRIPT" && tag !== "LINK") return false
  const address = tag === "SCRIPT" ? el.src : el.href
  if (typeof address !== "string" || address.indexOf("/assets/") < 0) return false
  try {
    if (!storage) return false
    let last = Number(storage.getItem("chunkReloadTs"))
    if (!isFinite(last)) last = 0
    if (now - last > 10000) {
      storage.setItem("chunkReloadTs", String(now))
      return true
    }
  } catch (e) {
    // Storage unavailable: do nothing rather than risk a reload loop.
  }
  return false
}

interface GuardWindow {
  addEventListener(type: "error", listener: (event: Event) => void, capture: boolean): void
  sessionStorage: GuardStorage
  location: { reload(): void }
}

/** Arms the guard: resource errors do not bubble, so it listens while capturing. */
export function installReloadGuard(win: GuardWindow, decide: typeof shouldReloadForAssetError): void {
  win.addEventListener(
    "error",
    function (event) {
      let storage: GuardStorage | null = null
      try {
        storage = win.sessionStorage
      } catch (e) {
        storage = null
      }
      if (decide(event.target, storage, Date.now())) win.location.reload()
    },
    true,
  )
}
