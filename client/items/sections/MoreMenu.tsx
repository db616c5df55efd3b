import MoreVertOutlined from "@mui/icons-material/MoreVertOutlined"
import Box from "@mui/material/Box"
import IconButton from "@mui/material/IconButton"
import ListItemIcon from "@mui/material/ListItemIcon"
import ListItemText from "@mui/material/ListItemText"
import Menu from "@mui/material/Menu"
import MenuItem from "@mui/material/MenuItem"
import Tooltip from "@mui/material/Tooltip"
import { useState, type ReactNode } from "react"
import { useI18n } from "../../i18n"

export interface MoreToggle {
  key: string
  label: string
  icon: ReactNode
  on: boolean
  toggle: () => void
}

export interface MoreAction {
  key: string
  label: string
  icon: ReactNode
  danger?: boolean
  run: () => void
}

function Circle({
  filled,
  on,
  danger,
  children,
}: {
  filled: boolean
  on?: boolean
  danger?: boolean
  children: ReactNode
}) {
  const colour = danger ? "error.main" : "primary.main"
  return (
    <Box
      component="span"
      sx={{
        width: 26,
        height: 26,
        borderRadius: "50%",
        display: "inline-flex",
        alignItems: "center",
        justifyContent: "center",
        border: 1,
        borderColor: filled || on ? colour : "divider",
        bgcolor: filled ? colour : "transparent",
        color: filled ? "primary.contrastText" : on ? colour : "text.secondary",
        "& svg": { fontSize: 16 },
      }}
    >
      {children}
    </Box>
  )
}

/** The "More" button: the card's toggles first, then its actions. */
export function MoreMenu({ toggles, actions }: { toggles: MoreToggle[]; actions: MoreAction[] }) {
  const { t } = useI18n()
  const [anchor, setAnchor] = useState<HTMLElement | null>(null)
  if (toggles.length === 0 && actions.length === 0) return null
  const close = () => setAnchor(null)
  return (
    <>
      <Tooltip title={t("ui.menu.more")}>
        <IconButton size="small" aria-label={t("ui.menu.more")} onClick={(e) => setAnchor(e.currentTarget)}>
          <MoreVertOutlined fontSize="small" />
        </IconButton>
      </Tooltip>
      <Menu anchorEl={anchor} open={anchor !== null} onClose={close} slotProps={{ paper: { sx: { maxWidth: 280 } } }}>
        {toggles.map((x) => (
          <MenuItem
            key={x.key}
            dense
            onClick={x.toggle}
            role="menuitemcheckbox"
            aria-checked={x.on}
            data-toggle={x.key}
          >
            <ListItemIcon>
              <Circle filled={false} on={x.on}>
                {x.icon}
              </Circle>
            </ListItemIcon>
            <ListItemText>{x.label}</ListItemText>
          </MenuItem>
        ))}
        {actions.map((a) => (
          <MenuItem
            key={a.key}
            dense
            onClick={() => {
              close()
              a.run()
            }}
          >
            <ListItemIcon>
              <Circle filled danger={a.danger}>
                {a.icon}
              </Circle>
            </ListItemIcon>
            <ListItemText>{a.label}</ListItemText>
          </MenuItem>
        ))}
      </Menu>
    </>
  )
}
