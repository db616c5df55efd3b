// Whether a section card lists nothing, and whether it gives way to its chip:
// the same rule for the shared panel and the types' own panels.
import type { SectionType } from "../../data/itemTypes"
import { usePendingOfferCount } from "./pendingOffers"
import { cardIsEmpty } from "./treeView"

export interface CardEmptinessInput {
  host: unknown
  pick: unknown
  access: unknown
  /** What narrows the card, as cardIsEmpty takes it. */
  search: string
  answered: boolean
  knownEmpty: boolean
  rowCount: number
  shown: readonly unknown[]
  up: readonly unknown[]
  /** The card's pending filter: waiting offers of the type then keep the card. */
  pendingOn: boolean
}

export function useCardEmptiness(type: SectionType, x: CardEmptinessInput): { showsNothing: boolean; empty: boolean } {
  const pendingCount = usePendingOfferCount(type, x.pendingOn && !x.host && !x.pick)
  const showsNothing = x.shown.length === 0 && x.up.length === 0
  const empty = cardIsEmpty({
    sharedCount: x.access ? x.shown.length : undefined,
    search: x.search,
    host: !!x.host,
    answered: x.answered,
    rowCount: x.rowCount,
    knownEmpty: x.knownEmpty,
    showsNothing,
    pendingOn: x.pendingOn,
    pendingCount,
  })
  return { showsNothing, empty }
}
