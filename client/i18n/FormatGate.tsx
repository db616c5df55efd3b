import type { ReactNode } from 'react'

/** Applies the language and date/time format preferences, remounting below on change. Passes its children through for now. */
export function FormatGate({ children }: { children?: ReactNode }) {
  return <>{children}</>
}
