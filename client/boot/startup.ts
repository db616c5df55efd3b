// The client entry's steps before the first render, as small functions so
// each can be exercised on its own.
import { QueryClient } from "@tanstack/react-query"

export const PAGE_BACKGROUND = { light: "#f7f9fc", dark: "#0f151c" } as const

export type Mode = keyof typeof PAGE_BACKGROUND

/**
 * The mode the client starts in: the cached `ui.mode` when it is a mode,
 * otherwise the system's preference, which is also the preference store's
 * default (unlike the boot page, which assumes dark).
 */
export function startMode(storage: Pick<Storage, "getItem"> | null, systemPrefersLight: boolean): Mode {
  try {
    const raw = storage?.getItem("prefs.cache")
    const cached: unknown = raw == null ? null : JSON.parse(raw)
    if (cached !== null && typeof cached === "object") {
      const mode = (cached as Record<string, unknown>)["ui.mode"]
      if (mode === "light" || mode === "dark") return mode
    }
  } catch {
    // A malformed cache or unreadable storage counts as no cache.
  }
  return systemPrefersLight ? "light" : "dark"
}

function safeLocalStorage(win: Window): Storage | null {
  try {
    return win.localStorage
  } catch {
    return null
  }
}

/** Repaints the page background for the starting mode, before the first render. */
export function paintStartBackground(win: Window): Mode {
  let prefersLight = false
  try {
    prefersLight = win.matchMedia("(prefers-color-scheme: light)").matches
  } catch {
    // No media queries: keep dark, like the boot page.
  }
  const mode = startMode(safeLocalStorage(win), prefersLight)
  win.document.documentElement.style.backgroundColor = PAGE_BACKGROUND[mode]
  return mode
}

export function isAppleMobile(userAgent: string): boolean {
  return /iPhone|iPad|iPod/.test(userAgent)
}

/** Whether a link's address leaves the application (handed to the in-app browser in the mobile app). */
export function isExternalAddress(href: string | null | undefined): href is string {
  return typeof href === "string" && /^https?:\/\//i.test(href)
}

/**
 * In the mobile app a plain navigation would replace the application in its
 * web view; outside links go to `open` instead. Returns the uninstaller.
 */
export function interceptExternalLinks(doc: Document, open: (url: string) => void): () => void {
  const onClick = (event: MouseEvent) => {
    const target = event.target
    if (!(target instanceof Element)) return
    const link = target.closest("a")
    const href = link?.getAttribute("href")
    if (!isExternalAddress(href)) return
    event.preventDefault()
    open(href)
  }
  doc.addEventListener("click", onClick, true)
  return () => doc.removeEventListener("click", onClick, true)
}

/** Retry n (from 0) waits 1 s, 2 s, 4 s ... capped at 30 s. */
export function retryDelay(attempt: number): number {
  return Math.min(1000 * 2 ** attempt, 30000)
}

export function createQueryClient(): QueryClient {
  return new QueryClient({
    defaultOptions: {
      queries: {
        refetchOnWindowFocus: false,
        retry: 3,
        retryDelay,
        staleTime: 0,
        gcTime: 5 * 60 * 1000,
      },
      mutations: { retry: 0 },
    },
  })
}
