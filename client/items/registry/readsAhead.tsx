// A page's section reads start with its route, while the page's own chunk is
// still on its way and its cards are being drawn; the cards then take those
// answers instead of asking again as they mount.
import { useQueryClient } from "@tanstack/react-query"
import { createContext, Suspense, useContext, useEffect, useState, type ReactNode } from "react"
import { sectionQuery } from "./sectionQueries"

const Since = createContext<number | null>(null)

export function SectionReadsAhead({ types, children }: { types: readonly string[]; children?: ReactNode }) {
  const client = useQueryClient()
  const [since] = useState(Date.now)
  // A first visit starts the reads as the route draws, as the query library's
  // own prefetch hook does, rather than after the frame; a later visit reads
  // again once drawn, over what the cache still shows.
  for (const type of types) {
    const read = sectionQuery(type, false)
    if (!client.getQueryState(read.queryKey)) void client.prefetchQuery(read)
  }
  const key = types.join(" ")
  useEffect(() => {
    // Only what was answered before the page opened; a read that already came back is kept.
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
