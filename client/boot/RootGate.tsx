import Box from "@mui/material/Box"
import { lazy, Suspense, useEffect, type ReactNode } from "react"
import { BrandSpinner } from "../components/BrandSpinner"
import { hideLaunchScreen, isNativeApp } from "../mobile/platform"
import { usePrefsReady } from "../prefs"
import { useAccountStatus } from "../session/accountStatus"
import { ModerationNotice } from "../session/ModerationNotice"
import { NewPasswordScreen } from "../session/NewPasswordScreen"
import { useSession } from "../session/SessionProvider"
import { SignInScreen } from "../session/SignInScreen"

// The shell and its routes are only for a signed-in user: the sign-in screen
// does not wait for them to load, nor holds them in memory.
const loadShell = () => import("../shell/AppShell")
const AppShell = lazy(() => loadShell().then((m) => ({ default: m.AppShell })))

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

function SignedInGate() {
  const { loading, status } = useAccountStatus(true)
  const approved = status?.approved === true
  const prefsReady = usePrefsReady(approved)
  // Fetched while the status and the preferences are read, not after.
  useEffect(() => {
    void loadShell()
  }, [])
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
  if (session) return <SignedInGate />
  return <SignInScreen />
}
