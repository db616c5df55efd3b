import Box from '@mui/material/Box'
import { useEffect } from 'react'
import { BrandSpinner } from '../components/BrandSpinner'
import { hideLaunchScreen, isNativeApp } from '../mobile/platform'
import { useSession } from '../session/SessionProvider'

/**
 * The splash while something the window depends on is still loading. Its size
 * and centring match the boot page's splash (and, in the mobile app, the
 * native launch screen), so the hand-over does not move the mark.
 */
export function GateSpinner() {
  return (
    <Box sx={{ minHeight: '100vh', display: 'flex', alignItems: 'center', justifyContent: 'center', p: 3, boxSizing: 'border-box' }}>
      <BrandSpinner size={isNativeApp() ? 150 : 78} />
    </Box>
  )
}

// Placeholders for the reads that are not wired yet: the gate waits on them.
interface AccountStatus {
  approved: boolean
}
function useAccountStatus(_enabled: boolean): { loading: boolean; status: AccountStatus | null } {
  return { loading: true, status: null }
}
function usePrefsReady(_enabled: boolean): boolean {
  return false
}

function SignedInGate() {
  const { loading, status } = useAccountStatus(true)
  const approved = status?.approved === true
  const prefsReady = usePrefsReady(!loading && approved)
  if (loading) return <GateSpinner />
  if (!approved) return <GateSpinner /> // moderation notice
  if (!prefsReady) return <GateSpinner />
  return <GateSpinner /> // routed application
}

/** Decides what fills the window, in a fixed order of precedence. */
export function RootGate() {
  const { session, loading, recovery } = useSession()

  useEffect(() => {
    hideLaunchScreen()
  }, [])

  if (loading) return <GateSpinner />
  if (recovery) return <GateSpinner /> // new-password screen
  if (session) return <SignedInGate />
  return <GateSpinner /> // sign-in screen
}
