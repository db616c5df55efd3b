import { useQueryClient } from "@tanstack/react-query"
import { createContext, useCallback, useContext, useEffect, useMemo, useRef, useState, type ReactNode } from "react"
import { MY_STATUS_KEY } from "./accountStatus"
import { onAuthChange, readStoredSession, type Session } from "./authApi"

export interface SessionState {
  session: Session | null
  /** The stored session has not been read yet. */
  loading: boolean
  /** The page was opened from a password-recovery link. */
  recovery: boolean
  clearRecovery: () => void
}

const SessionContext = createContext<SessionState>({
  session: null,
  loading: true,
  recovery: false,
  clearRecovery: () => {},
})

// The backend client reads a recovery link as soon as it is created and may
// announce it before the provider below has subscribed; remember it here so
// the new-password screen is never skipped.
let recoveryAnnounced = false
onAuthChange((event) => {
  if (event === "PASSWORD_RECOVERY") recoveryAnnounced = true
})

/**
 * The address in the window was the signed-in user's; whoever signs in next
 * here starts at home, and from there at their own last page. A first
 * session read leaves it alone: that address is a deep link.
 */
function leaveAddressBehind(): void {
  try {
    if (window.location.pathname !== "/" || window.location.search !== "" || window.location.hash !== "") {
      window.history.replaceState(null, "", "/")
    }
  } catch {
    // no history to rewrite (an embedded or sandboxed page)
  }
}

export function SessionProvider({ children }: { children?: ReactNode }) {
  const [session, setSession] = useState<Session | null>(null)
  const [loading, setLoading] = useState(true)
  const [recovery, setRecovery] = useState(() => recoveryAnnounced)
  const queryClient = useQueryClient()
  const userId = useRef<string | null>(null)

  useEffect(() => {
    let alive = true
    // The status decides whether the application opens; another account's
    // answer must never stand in for this one's while it is read again.
    const replace = (next: Session | null) => {
      const nextId = next?.user.id ?? null
      if (nextId !== userId.current) {
        if (userId.current !== null) leaveAddressBehind()
        userId.current = nextId
        queryClient.removeQueries({ queryKey: MY_STATUS_KEY, exact: true })
      }
      setSession(next)
    }
    void readStoredSession().then((stored) => {
      if (!alive) return
      replace(stored)
      setLoading(false)
    })
    const unsubscribe = onAuthChange((event, next) => {
      if (!alive) return
      replace(next)
      if (event === "PASSWORD_RECOVERY") setRecovery(true)
    })
    if (recoveryAnnounced) setRecovery(true)
    return () => {
      alive = false
      unsubscribe()
    }
  }, [queryClient])

  const clearRecovery = useCallback(() => {
    recoveryAnnounced = false
    setRecovery(false)
  }, [])

  const value = useMemo(
    () => ({ session, loading, recovery, clearRecovery }),
    [session, loading, recovery, clearRecovery],
  )
  return <SessionContext.Provider value={value}>{children}</SessionContext.Provider>
}

/** The current session, whether it is still being read, and the recovery flag. */
export function useSession(): SessionState {
  return useContext(SessionContext)
}
