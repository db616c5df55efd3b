// Where each user was last, so a fresh start returns there. Storage failures
// are not worth reporting: the user simply starts at home.

const PREFIX = "lastRoute:"

export function lastRouteKey(userId: string): string {
  return PREFIX + userId
}

export function readLastRoute(userId: string): string | null {
  try {
    const v = window.localStorage.getItem(lastRouteKey(userId))
    // Only in-app paths; anything else is not ours to follow.
    return v && v.startsWith("/") && !v.startsWith("//") ? v : null
  } catch {
    return null
  }
}

export function writeLastRoute(userId: string, route: string): void {
  try {
    window.localStorage.setItem(lastRouteKey(userId), route)
  } catch {
    // full or unavailable storage
  }
}

/** The stored route to restore at start, or null to stay where the address points. */
export function routeToRestore(currentPath: string, stored: string | null): string | null {
  if (currentPath !== "/") return null
  if (!stored || stored === "/") return null
  return stored
}
