// Empty section cards give way to small chips collected in one strip below
// the cards. The host holds the chips of everything inside it; the strip
// (placed by the page) draws them.
import { createContext, useCallback, useContext, useMemo, useState, type ReactNode } from "react"

export interface ChipButton {
  key: string
  label: string
  icon: ReactNode
}

export interface EmptyChip {
  id: string
  /** Cards are drawn in this order; chips follow it. */
  order: number
  type: string
  title: string
  buttons: ChipButton[]
  press: (index: number) => void
}

interface StripApi {
  put: (chip: EmptyChip) => void
  drop: (id: string) => void
}

// Two contexts: cards only register, so a new chip must not redraw every card.
const StripContext = createContext<StripApi | null>(null)
const ChipsContext = createContext<EmptyChip[]>([])

export function EmptyStripHost({ children }: { children?: ReactNode }) {
  const [byId, setById] = useState<ReadonlyMap<string, EmptyChip>>(new Map())
  const put = useCallback((chip: EmptyChip) => {
    setById((prev) => {
      const next = new Map(prev)
      next.set(chip.id, chip)
      return next
    })
  }, [])
  const drop = useCallback((id: string) => {
    setById((prev) => {
      if (!prev.has(id)) return prev
      const next = new Map(prev)
      next.delete(id)
      return next
    })
  }, [])
  const api = useMemo<StripApi>(() => ({ put, drop }), [put, drop])
  const chips = useMemo(() => [...byId.values()].sort((a, b) => a.order - b.order), [byId])
  return (
    <StripContext.Provider value={api}>
      <ChipsContext.Provider value={chips}>{children}</ChipsContext.Provider>
    </StripContext.Provider>
  )
}

/** Where cards register their chips: the nearest host, or null outside any. */
export function useEmptyStrip(): StripApi | null {
  return useContext(StripContext)
}

/** The chips of the nearest host, in the order of their cards. */
export function useEmptyChips(): EmptyChip[] {
  return useContext(ChipsContext)
}
