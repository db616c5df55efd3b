import type { ReactNode } from 'react'

/** Holds the header's breadcrumbs for the page on screen. Passes its children through for now. */
export function HeaderProvider({ children }: { children?: ReactNode }) {
  return <>{children}</>
}
