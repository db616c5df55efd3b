// The offers of items of one type that wait for the user's answer, shown on
// top of a card while its "Pending" filter is on. The list itself loads with
// the first card that shows one.
import { useQuery } from "@tanstack/react-query"
import { lazy, Suspense } from "react"
import type { SectionType } from "../../data/itemTypes"
import { isProcedureReady } from "../../data/pendingProcedures"
import { pendingOffersQuery, sectionOfType } from "../../people/sharing/sharingApi"

const PendingOffersList = lazy(() => import("../../people/sharing/PendingOffersList"))

/** How many offers of the type wait, not counting hidden ones. */
export function usePendingOfferCount(type: SectionType, enabled: boolean): number {
  const offers = useQuery({ ...pendingOffersQuery(), enabled: enabled && isProcedureReady("my_pending_offers") })
  if (!enabled) return 0
  return (offers.data ?? []).filter((o) => !o.hidden && sectionOfType(o.type) === type).length
}

/** The list of waiting offers of the type, above the card's rows. */
export function PendingOffers({ type }: { type: SectionType }) {
  return (
    <Suspense fallback={null}>
      <PendingOffersList type={type} />
    </Suspense>
  )
}
