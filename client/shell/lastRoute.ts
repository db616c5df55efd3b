// Where each user was last, so a fresh start returns there. Storage failures
// are not worth reporting: the user simply starts at home.

const PREFIX = "lastRoute:"
const BOOT_PAGE = "/index.html"

const pathOf = (route: string): string => route.split(/[?#]/, 1)[0] ?? ""

export function lastRouteKey(userId: string): string {
  return PREFIX + userId
}

/**
 * Whether a path is the start of the application: "/" itself, or the boot
 * page's own address, which the desktop host loads and the router then
 * replaces with "/".
 */
export function isStartPath(route: string): boolean {
  const path = pathOf(route)
  return path === "/" || path === BOOT_PAGE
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
  // The boot page's address is on its way to "/", which is written next.
  if (pathOf(route) === BOOT_PAGE) return
  try {
    window.localStorage.setItem(lastRouteKey(userId), route)
  } catch {
    // full or unavailable storage
  }
}

/** The stored route to restore at start, or null to stay where the address points. */
export function routeToRestore(currentPath: string, stored: string | null): string | null {
  if (!isStartPath(currentPath)) return null
  if (!stored || isStartPath(stored)) return null
  return stored
}
