import Box from "@mui/material/Box"
import useMediaQuery from "@mui/material/useMediaQuery"
import { useEffect, useRef, useState } from "react"
import { Outlet, useLocation, useNavigate } from "react-router"
import { MobileShellHooks } from "../mobile/shellHooks"
import { useLeftMenuOpen } from "../prefs"
import { useAccountStatus } from "../session/accountStatus"
import { useSession } from "../session/SessionProvider"
import { BAR_HEIGHT, BOTTOM_BAR_HEIGHT, PHONE_QUERY, SAFE_BOTTOM, SAFE_TOP } from "./layoutSizes"
import { readLastRoute, routeToRestore, writeLastRoute } from "./lastRoute"
import { useBadgeSources } from "./navBadges"
import { NavDrawer } from "./NavDrawer"
import { PhoneNav } from "./PhoneNav"
import { TopBar } from "./TopBar"

/** Returns to the user's last address once per appearance, then keeps it up to date. */
function useLastRoute(userId: string | null) {
  const { pathname, search } = useLocation()
  const navigate = useNavigate()
  const checked = useRef(false)
  useEffect(() => {
    if (!userId) return
    if (!checked.current) {
      checked.current = true
      const target = routeToRestore(pathname, readLastRoute(userId))
      if (target) {
        void navigate(target, { replace: true })
        return
      }
    }
    writeLastRoute(userId, pathname + search)
  }, [userId, pathname, search, navigate])
}

export function usePhoneLayout(): boolean {
  return useMediaQuery(PHONE_QUERY, { noSsr: true })
}

/** The frame around every page: bar, navigation and the routed page. */
export function AppLayout() {
  const { session } = useSession()
  const { status } = useAccountStatus(!!session)
  const phone = usePhoneLayout()
  const [menuOpen, setMenuOpen] = useLeftMenuOpen()
  const [sheetOpen, setSheetOpen] = useState(false)
  const sources = useBadgeSources()
  const wide = menuOpen !== false
  const isAdmin = status?.is_admin === true
  const profileName = status?.display_name || session?.user.email || ""

  useLastRoute(session?.user.id ?? null)

  // The sheet belongs to the phone layout only.
  useEffect(() => {
    if (!phone) setSheetOpen(false)
  }, [phone])

  return (
    <Box
      sx={{ display: "flex", minHeight: "100vh", bgcolor: "background.default" }}
      data-layout={phone ? "phone" : "wide"}
    >
      <TopBar phone={phone} profileName={profileName} onToggleMenu={() => void setMenuOpen(!wide)} />
      {!phone && <NavDrawer wide={wide} isAdmin={isAdmin} sources={sources} />}
      <Box component="main" data-testid="app-frame" sx={{ flex: 1, minWidth: 0 }}>
        <Box sx={{ height: SAFE_TOP }} />
        <Box sx={{ height: BAR_HEIGHT }} />
        <Box sx={{ p: 1.5, pb: phone ? `calc(${BOTTOM_BAR_HEIGHT}px + 12px + ${SAFE_BOTTOM})` : 1.5 }}>
          <Outlet />
        </Box>
      </Box>
      <MobileShellHooks />
      {phone && <PhoneNav sheetOpen={sheetOpen} setSheetOpen={setSheetOpen} isAdmin={isAdmin} sources={sources} />}
    </Box>
  )
}
