import type { ReactNode } from 'react'

/** Shows the toasts raised anywhere below it. Passes its children through for now. */
export function ToastHost({ children }: { children?: ReactNode }) {
  return <>{children}</>
}
