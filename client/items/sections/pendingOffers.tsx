// The offers of items of one type that wait for the user's answer, shown on
// top of a card while its "Pending" filter is on. Offers are not read yet:
// until they are, a card has none.
import type { SectionType } from "../../data/itemTypes"

/** How many offers of the type wait, not counting hidden ones. */
export function usePendingOfferCount(_type: SectionType, _enabled: boolean): number {
  return 0
}

/** The list of waiting offers of the type, above the card's rows. */
export function PendingOffers(_props: { type: SectionType }) {
  return null
}
