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
  const key = types.join(" ")
  useEffect(() => {
    for (const type of key.split(" ")) void client.prefetchQuery(sectionQuery(type, false))
  }, [client, key])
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
