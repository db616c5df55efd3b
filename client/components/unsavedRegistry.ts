// The one editor whose unsaved changes the back key must ask about.

export interface UnsavedGuard {
  dirty: () => boolean
  prompt: (proceed: () => void) => void
}

let current: UnsavedGuard | null = null

/** The most recent registration wins. */
export function registerUnsavedGuard(guard: UnsavedGuard): void {
  current = guard
}

/** Clears the registration only when guard is still the current one. */
export function unregisterUnsavedGuard(guard: UnsavedGuard): void {
  if (current === guard) current = null
}

/**
 * When the current guard holds unsaved changes, its question takes over and
 * decides whether proceed runs; returns true then. Otherwise returns false and
 * the caller goes on itself.
 */
export function promptIfUnsaved(proceed: () => void): boolean {
  const guard = current
  if (!guard || !guard.dirty()) return false
  guard.prompt(proceed)
  return true
}
