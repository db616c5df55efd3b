import MenuOutlined from "@mui/icons-material/MenuOutlined"
import AppBar from "@mui/material/AppBar"
import Box from "@mui/material/Box"
import ButtonBase from "@mui/material/ButtonBase"
import IconButton from "@mui/material/IconButton"
import Tooltip from "@mui/material/Tooltip"
import { Link } from "react-router"
import { BrandMark } from "../components/BrandMark"
import { useI18n } from "../i18n"
import { QuickOpen } from "../items/search/QuickOpen"
import { Breadcrumbs } from "./Breadcrumbs"
import { useCurrentHeader } from "./HeaderProvider"
import { BAR_HEIGHT, SAFE_TOP } from "./layoutSizes"

export interface TopBarProps {
  phone: boolean
  profileName: string
  onToggleMenu: () => void
}

function BrandButton() {
  return (
    <Tooltip title="kelvoria">
      <ButtonBase
        component={Link}
        to="/"
        aria-label="kelvoria"
        sx={{
          display: "inline-flex",
          alignItems: "center",
          gap: 0.75,
          mr: 1.5,
          flexShrink: 0,
          borderRadius: 1,
          color: "text.primary",
          "&:hover .brand-label": { textDecoration: "underline" },
        }}
      >
        <BrandMark size={26} sx={{ position: "relative", top: "2px" }} />
        <Box
          component="span"
          className="brand-label"
          sx={{ fontWeight: 700, fontSize: "1.3rem", letterSpacing: "-0.01em", lineHeight: 1 }}
        >
          ke
          <Box component="span" sx={{ color: "primary.main" }}>
            lv
          </Box>
          oria
        </Box>
      </ButtonBase>
    </Tooltip>
  )
}

/** The application bar: menu, brand, breadcrumbs and the profile link. */
export function TopBar({ phone, profileName, onToggleMenu }: TopBarProps) {
  const { t } = useI18n()
  const header = useCurrentHeader()
  return (
    <AppBar
      position="fixed"
      color="inherit"
      elevation={0}
      sx={{
        zIndex: (theme) => theme.zIndex.drawer + 1,
        pt: SAFE_TOP,
        bgcolor: "background.paper",
        borderBottom: 1,
        borderColor: "divider",
      }}
    >
      <Box sx={{ height: BAR_HEIGHT, display: "flex", alignItems: "center", px: { xs: 1, sm: 1.5 }, gap: 0.5 }}>
        {!phone && (
          <IconButton aria-label={t("nav.menu")} onClick={onToggleMenu} edge="start" sx={{ mr: 0.5 }}>
            <MenuOutlined />
          </IconButton>
        )}
        <BrandButton />
        <Breadcrumbs header={header} />
        <QuickOpen />
        <Tooltip title={t("nav.profile")}>
          <ButtonBase
            component={Link}
            to="/profile"
            data-testid="profile-link"
            sx={{
              ml: 1,
              px: 0.5,
              borderRadius: 1,
              flexShrink: 0,
              maxWidth: "40%",
              overflow: "hidden",
              textOverflow: "ellipsis",
              whiteSpace: "nowrap",
              color: "primary.main",
              fontSize: "14px",
              fontWeight: 600,
              display: { xs: "none", sm: "inline-block" },
              "@media (pointer: fine)": { display: "inline-block" },
            }}
          >
            {profileName}
          </ButtonBase>
        </Tooltip>
      </Box>
    </AppBar>
  )
}
