import { createContext, useContext, useLayoutEffect, useState, type DependencyList, type ReactNode } from "react"

export interface Crumb {
  label: string
  to?: string
  /** Keep the label's letter case; otherwise it is shown in lower case. */
  raw?: boolean
}

export interface Header {
  crumbs: Crumb[]
  onEdit?: () => void
  onHide?: () => void
}

type SetHeader = (header: Header | null) => void

const HeaderValue = createContext<Header | null>(null)
const HeaderSetter = createContext<SetHeader>(() => undefined)

/** Holds the header of the page on screen, for the application bar to draw. */
export function HeaderProvider({ children }: { children?: ReactNode }) {
  const [header, setHeader] = useState<Header | null>(null)
  return (
    <HeaderSetter.Provider value={setHeader}>
      <HeaderValue.Provider value={header}>{children}</HeaderValue.Provider>
    </HeaderSetter.Provider>
  )
}

/** The current page's header, or null when no page set one. */
export function useCurrentHeader(): Header | null {
  return useContext(HeaderValue)
}

/**
 * Sets the page's header to build()'s result, again whenever deps change;
 * the header returns to null when the page goes away.
 */
export function useHeader(build: () => Header | null, deps: DependencyList): void {
  const set = useContext(HeaderSetter)
  // Layout effects, so the bar never paints the previous page's crumbs.
  useLayoutEffect(() => {
    set(build())
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [set, ...deps])
  useLayoutEffect(() => () => set(null), [set])
}
