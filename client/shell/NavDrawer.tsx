import Box from "@mui/material/Box"
import Divider from "@mui/material/Divider"
import Drawer from "@mui/material/Drawer"
import List from "@mui/material/List"
import ListItemButton from "@mui/material/ListItemButton"
import Tooltip from "@mui/material/Tooltip"
import { Link, useLocation } from "react-router"
import { useI18n } from "../i18n"
import { BadgedIcon } from "./BadgedIcon"
import { badgesFor, type BadgeSources } from "./navBadges"
import { SECTION_ENTRIES, serviceEntries, type NavEntry } from "./navEntries"
import { BAR_HEIGHT, DRAWER_NARROW, DRAWER_WIDE, SAFE_TOP } from "./layoutSizes"

function EntryRow({
  entry,
  wide,
  selected,
  sources,
}: {
  entry: NavEntry
  wide: boolean
  selected: boolean
  sources: BadgeSources
}) {
  const { t } = useI18n()
  const label = t(entry.labelKey)
  const row = (
    <ListItemButton
      component={Link}
      to={entry.route}
      aria-label={label}
      aria-current={selected ? "page" : undefined}
      data-nav-route={entry.route}
      sx={{
        minHeight: 32,
        py: 0.5,
        px: wide ? 1.25 : 0,
        justifyContent: wide ? "flex-start" : "center",
        gap: 1,
        color: selected ? "primary.main" : "text.primary",
        "&:hover .nav-label": { textDecoration: "underline" },
      }}
    >
      <BadgedIcon Icon={entry.Icon} badges={badgesFor(entry.type, sources)} size={20} />
      {wide && (
        <Box
          component="span"
          className="nav-label"
          sx={{
            fontWeight: 700,
            fontSize: "0.85rem",
            letterSpacing: "-0.01em",
            textTransform: "lowercase",
            whiteSpace: "nowrap",
            overflow: "hidden",
            textOverflow: "ellipsis",
          }}
        >
          {label}
        </Box>
      )}
    </ListItemButton>
  )
  // Without a label the name is still one hover away.
  return wide ? (
    row
  ) : (
    <Tooltip title={label} placement="right">
      {row}
    </Tooltip>
  )
}

export function NavDrawer({ wide, isAdmin, sources }: { wide: boolean; isAdmin: boolean; sources: BadgeSources }) {
  const { pathname } = useLocation()
  const width = wide ? DRAWER_WIDE : DRAWER_NARROW
  const paperSx = {
    width,
    overflowX: "hidden",
    boxSizing: "border-box",
    transition: "width 0.2s",
  } as const
  return (
    <Drawer
      variant="permanent"
      data-testid="nav-drawer"
      data-wide={wide}
      sx={{ width, flexShrink: 0, transition: "width 0.2s", "& .MuiDrawer-paper": paperSx }}
    >
      <Box sx={{ pt: SAFE_TOP, flexShrink: 0 }}>
        <Box sx={{ height: BAR_HEIGHT }} />
      </Box>
      <List dense disablePadding sx={{ py: 0.5 }}>
        {SECTION_ENTRIES.map((e) => (
          <EntryRow key={e.route} entry={e} wide={wide} selected={pathname === e.route} sources={sources} />
        ))}
      </List>
      <Divider />
      <List dense disablePadding sx={{ py: 0.5 }}>
        {serviceEntries(isAdmin).map((e) => (
          <EntryRow key={e.route} entry={e} wide={wide} selected={pathname === e.route} sources={sources} />
        ))}
      </List>
    </Drawer>
  )
}
