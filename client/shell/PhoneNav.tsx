import GridViewOutlined from "@mui/icons-material/GridViewOutlined"
import HomeOutlined from "@mui/icons-material/HomeOutlined"
import PersonOutline from "@mui/icons-material/PersonOutline"
import BottomNavigation from "@mui/material/BottomNavigation"
import BottomNavigationAction from "@mui/material/BottomNavigationAction"
import Box from "@mui/material/Box"
import ButtonBase from "@mui/material/ButtonBase"
import Divider from "@mui/material/Divider"
import Fade from "@mui/material/Fade"
import List from "@mui/material/List"
import ListItemButton from "@mui/material/ListItemButton"
import Paper from "@mui/material/Paper"
import Slide from "@mui/material/Slide"
import Typography from "@mui/material/Typography"
import { useLocation, useNavigate } from "react-router"
import { useI18n } from "../i18n"
import { BadgedIcon } from "./BadgedIcon"
import { BOTTOM_BAR_HEIGHT, SAFE_BOTTOM } from "./layoutSizes"
import { badgesFor, combineBadges, type BadgeSources } from "./navBadges"
import { SECTION_ENTRIES, serviceEntries } from "./navEntries"
import { useBackClose } from "./useBackClose"

type Action = "home" | "sections" | "profile" | null

export function highlightedAction(sheetOpen: boolean, pathname: string): Action {
  if (sheetOpen) return "sections"
  if (pathname === "/") return "home"
  if (pathname === "/profile") return "profile"
  return null
}

export interface PhoneNavProps {
  sheetOpen: boolean
  setSheetOpen: (open: boolean) => void
  isAdmin: boolean
  sources: BadgeSources
}

/** The bottom bar with its sections sheet. */
export function PhoneNav({ sheetOpen, setSheetOpen, isAdmin, sources }: PhoneNavProps) {
  const { t } = useI18n()
  const { pathname } = useLocation()
  const navigate = useNavigate()
  const all = combineBadges(SECTION_ENTRIES.map((e) => badgesFor(e.type, sources)))
  const go = (to: string) => {
    setSheetOpen(false)
    void navigate(to)
  }
  const value = highlightedAction(sheetOpen, pathname)
  return (
    <>
      <SectionsSheet
        open={sheetOpen}
        onClose={() => setSheetOpen(false)}
        onGo={go}
        isAdmin={isAdmin}
        sources={sources}
      />
      <Paper
        square
        elevation={8}
        data-testid="bottom-bar"
        sx={{
          position: "fixed",
          left: 0,
          right: 0,
          bottom: 0,
          zIndex: (theme) => theme.zIndex.drawer + 2,
          pb: SAFE_BOTTOM,
        }}
      >
        <BottomNavigation showLabels value={value} sx={{ height: BOTTOM_BAR_HEIGHT }}>
          <BottomNavigationAction value="home" label={t("nav.home")} icon={<HomeOutlined />} onClick={() => go("/")} />
          <BottomNavigationAction
            value="sections"
            label={t("nav.sections")}
            // the size of its neighbours' icons, which follow the root font size
            icon={<BadgedIcon Icon={GridViewOutlined} badges={all} size="1.5rem" />}
            onClick={() => setSheetOpen(!sheetOpen)}
          />
          <BottomNavigationAction
            value="profile"
            label={t("nav.profile")}
            icon={<PersonOutline />}
            onClick={() => go("/profile")}
          />
        </BottomNavigation>
      </Paper>
    </>
  )
}

interface SheetProps {
  open: boolean
  onClose: () => void
  onGo: (to: string) => void
  isAdmin: boolean
  sources: BadgeSources
}

function SectionsSheet({ open, onClose, onGo, isAdmin, sources }: SheetProps) {
  const { t } = useI18n()
  const { pathname } = useLocation()
  useBackClose(open, onClose)
  const above = `calc(${BOTTOM_BAR_HEIGHT}px + ${SAFE_BOTTOM})`
  return (
    <>
      <Fade in={open} unmountOnExit>
        <Box
          data-testid="sheet-backdrop"
          onClick={onClose}
          sx={{ position: "fixed", inset: 0, bgcolor: "rgba(0,0,0,0.32)", zIndex: (theme) => theme.zIndex.drawer + 1 }}
        />
      </Fade>
      <Slide direction="up" in={open} unmountOnExit>
        <Paper
          role="dialog"
          aria-label={t("nav.sections")}
          data-testid="sections-sheet"
          elevation={12}
          sx={{
            position: "fixed",
            left: 0,
            right: 0,
            bottom: above,
            maxHeight: "70vh",
            overflowY: "auto",
            borderRadius: "16px 16px 0 0",
            zIndex: (theme) => theme.zIndex.drawer + 1,
            px: 1.5,
            pt: 1.5,
            pb: 1,
          }}
        >
          <Typography variant="subtitle1" sx={{ fontWeight: 700, px: 0.5, mb: 1 }}>
            {t("nav.sections")}
          </Typography>
          <Box sx={{ display: "grid", gridTemplateColumns: "repeat(4, 1fr)", rowGap: 1.5, columnGap: 0.5, mb: 1.5 }}>
            {SECTION_ENTRIES.map((e) => {
              const label = t(e.labelKey)
              const current = pathname === e.route
              return (
                <ButtonBase
                  key={e.route}
                  data-nav-route={e.route}
                  aria-label={label}
                  onClick={() => onGo(e.route)}
                  sx={{
                    flexDirection: "column",
                    gap: 0.75,
                    py: 1,
                    borderRadius: 2,
                    color: current ? "primary.main" : "text.primary",
                  }}
                >
                  <BadgedIcon Icon={e.Icon} badges={badgesFor(e.type, sources)} size={24} />
                  <Box
                    component="span"
                    sx={{ fontSize: "0.75rem", fontWeight: 600, lineHeight: 1.2, textAlign: "center" }}
                  >
                    {label}
                  </Box>
                </ButtonBase>
              )
            })}
          </Box>
          <Divider />
          <List dense>
            {serviceEntries(isAdmin).map((e) => (
              <ListItemButton
                key={e.route}
                data-nav-route={e.route}
                onClick={() => onGo(e.route)}
                sx={{ gap: 1.5, color: pathname === e.route ? "primary.main" : "text.primary" }}
              >
                <BadgedIcon Icon={e.Icon} badges={badgesFor(e.type, sources)} size={22} />
                <Box component="span" sx={{ fontWeight: 600, fontSize: "0.9rem" }}>
                  {t(e.labelKey)}
                </Box>
              </ListItemButton>
            ))}
          </List>
        </Paper>
      </Slide>
    </>
  )
}
