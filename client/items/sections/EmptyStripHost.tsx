import type { ReactNode } from "react"

/**
 * Collects the chips of empty section cards for the strip below them. Until
 * the section pages exist there is nothing to collect, so it passes its
 * children through.
 */
export function EmptyStripHost({ children }: { children?: ReactNode }) {
  return <>{children}</>
}
