import type { ReactNode } from 'react'

/** Provides the theme built from the mode and accent preferences. Passes its children through for now. */
export function ThemeGate({ children }: { children?: ReactNode }) {
  return <>{children}</>
}
