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
  chips: EmptyChip[]
  put: (chip: EmptyChip) => void
  drop: (id: string) => void
}

const StripContext = createContext<StripApi | null>(null)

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
  const api = useMemo<StripApi>(
    () => ({ chips: [...byId.values()].sort((a, b) => a.order - b.order), put, drop }),
    [byId, put, drop],
  )
  return <StripContext.Provider value={api}>{children}</StripContext.Provider>
}

/** The strip of the nearest host; null outside any. */
export function useEmptyStrip(): StripApi | null {
  return useContext(StripContext)
}
