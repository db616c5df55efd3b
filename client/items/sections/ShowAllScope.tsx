import { createContext, useContext, type ReactNode } from "react"

const ShowAll = createContext(false)

/** Turns "show hidden" on for every card inside (the item page's and tag page's own toggles). */
export function ShowAllScope({ on, children }: { on: boolean; children?: ReactNode }) {
  return <ShowAll.Provider value={on}>{children}</ShowAll.Provider>
}

export function useShowAllScope(): boolean {
  return useContext(ShowAll)
}
