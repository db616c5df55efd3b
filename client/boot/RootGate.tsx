import Box from "@mui/material/Box"
import { useQueryClient } from "@tanstack/react-query"
import { Suspense, useEffect, type ReactNode } from "react"
import { BrandSpinner } from "../components/BrandSpinner"
import { lazyPart } from "../components/lazyPart"
import { hideLaunchScreen, isNativeApp } from "../mobile/platform"
import { usePrefsReady } from "../prefs"
import { useAccountStatus } from "../session/accountStatus"
import { ModerationNotice } from "../session/ModerationNotice"
import { NewPasswordScreen } from "../session/NewPasswordScreen"
import { useSession } from "../session/SessionProvider"
import { SignInScreen } from "../session/SignInScreen"
import { isStartPath, readLastRoute, routeToRestore } from "../shell/lastRoute"
import { askStartReads } from "./startReads"

// The shell and its routes are only for a signed-in user: the sign-in screen
// does not wait for them to load, nor holds them in memory.
const AppShell = lazyPart(() => import("../shell/AppShell").then((m) => ({ default: m.AppShell })))

/**
 * The page the shell will open: the address, or the user's last page when the
 * address is the start.
 */
export function firstPagePath(userId: string): string {
  const here = window.location.pathname
  const target = routeToRestore(here, readLastRoute(userId)) ?? here
  const path = target.split(/[?#]/, 1)[0] ?? ""
  return isStartPath(path) ? "/" : path
}

function Centred({ children }: { children: ReactNode }) {
  return (
    <Box
      sx={{
        minHeight: "100vh",
        display: "flex",
        alignItems: "center",
        justifyContent: "center",
        p: 3,
        boxSizing: "border-box",
      }}
    >
      {children}
    </Box>
  )
}

/**
 * The splash while something the window depends on is still loading. Its size
 * and centring match the boot page's splash (and, in the mobile app, the
 * native launch screen), so the hand-over does not move the mark.
 */
export function GateSpinner() {
  return (
    <Centred>
      <BrandSpinner size={isNativeApp() ? 150 : 78} />
    </Centred>
  )
}

function SignedInGate({ userId }: { userId: string }) {
  const { loading, status } = useAccountStatus(true)
  const approved = status?.approved === true
  const prefsReady = usePrefsReady(approved)
  const client = useQueryClient()
  // Fetched while the status and the preferences are read, not after.
  useEffect(() => {
    void AppShell.load()
  }, [])
  useEffect(() => {
    // Its section reads begin while the shell is fetched and drawn, not after.
    if (approved) askStartReads(client, firstPagePath(userId))
  }, [approved, client, userId])
  if (loading) return <GateSpinner />
  if (!approved) {
    return (
      <Centred>
        <ModerationNotice />
      </Centred>
    )
  }
  if (!prefsReady) return <GateSpinner />
  return (
    <Suspense fallback={<GateSpinner />}>
      <AppShell />
    </Suspense>
  )
}

/** Decides what fills the window, in a fixed order of precedence. */
export function RootGate() {
  const { session, loading, recovery } = useSession()

  useEffect(() => {
    hideLaunchScreen()
  }, [])

  if (loading) return <GateSpinner />
  if (recovery) return <NewPasswordScreen />
  if (session) return <SignedInGate userId={session.user.id} />
  return <SignInScreen />
}
