// A page's section reads start with its route, while the page's own chunk is
// still on its way and its cards are being drawn; the cards then take those
// answers instead of asking again as they mount. On a start they begin
// earlier still, as soon as the account is known to be approved, while the
// shell is fetched and drawn. The sections' own panels are fetched beside the
// page's chunk, not when their cards first draw.
import { useQueryClient, type QueryClient } from "@tanstack/react-query"
import { createContext, Suspense, useContext, useEffect, useState, type ReactNode } from "react"
import { provideStartReads } from "../../boot/startReads"
import { sectionTypes } from "./registry"
import { sectionQuery } from "./sectionQueries"

const Since = createContext<number | null>(null)

/** The section types a page reads ahead: all of them at home, its own on a section page, none elsewhere. */
export function sectionTypesAt(path: string): string[] {
  const all = sectionTypes()
  if (path === "/") return all.map((d) => d.code)
  const own = all.find((d) => d.nav.route === path)
  return own ? [own.code] : []
}

/** Starts fetching the own panels of these sections, beside the page that shows them. */
function sectionPartsAhead(types: readonly string[]): void {
  const panels = new Set(types)
  for (const d of sectionTypes()) if (panels.has(d.code)) void d.Panel?.load().catch(() => undefined)
}

/** A page opened later than this after the start's reads reads again as usual. */
export const START_READS_SERVE_MS = 30_000

let startReads: { since: number; key: string } | null = null

/**
 * Starts the reads of the page at `path` before the shell is drawn; once per
 * start of the client. The page's cards take these answers as they would
 * their own page's reads ahead.
 */
export function startReadsAhead(client: QueryClient, path: string, now: number = Date.now()): void {
  if (startReads) return
  const types = sectionTypesAt(path)
  startReads = { since: now, key: types.join(" ") }
  for (const type of types) {
    const read = sectionQuery(type, false)
    if (!client.getQueryState(read.queryKey)) void client.prefetchQuery(read)
  }
}

provideStartReads((client, path) => startReadsAhead(client, path))

/** When the start's reads began, for the first page only, and only if it reads the same sections soon enough. */
function takeStartSince(key: string, now: number): number | null {
  const s = startReads
  if (!s || s.key === "") return null
  startReads = { since: s.since, key: "" }
  return s.key === key && now - s.since <= START_READS_SERVE_MS ? s.since : null
}

/** Forgets the start's reads (tests start the client more than once). */
export function resetStartReads(): void {
  startReads = null
}

export function SectionReadsAhead({ types, children }: { types: readonly string[]; children?: ReactNode }) {
  const client = useQueryClient()
  const key = types.join(" ")
  const [since] = useState(() => {
    const now = Date.now()
    return takeStartSince(key, now) ?? now
  })
  // A first visit starts the reads as the route draws, as the query library's
  // own prefetch hook does, rather than after the frame; a later visit reads
  // again once drawn, over what the cache still shows.
  for (const type of types) {
    const read = sectionQuery(type, false)
    if (!client.getQueryState(read.queryKey)) void client.prefetchQuery(read)
  }
  // The panels once the page around has drawn: fetched beside the page's own
  // chunk, not after it, and not ahead of the frame.
  useEffect(() => sectionPartsAhead(key.split(" ")), [key])
  useEffect(() => {
    // Only what was answered before the page's reads began; a read that already came back is kept.
    const staleTime = Date.now() - since
    for (const type of key.split(" ")) void client.prefetchQuery({ ...sectionQuery(type, false), staleTime })
  }, [client, key, since])
  // The boundary is inside, so the reads start before the page's chunk arrives.
  return (
    <Since.Provider value={since}>
      <Suspense fallback={null}>{children}</Suspense>
    </Since.Provider>
  )
}

/**
 * When the reads of the page around started (epoch ms), or null outside one.
 * An answer that came after this is as fresh as a read on mount would be.
 */
export function useReadsAheadSince(): number | null {
  return useContext(Since)
}
