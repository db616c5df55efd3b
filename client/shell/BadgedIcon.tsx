import Box from "@mui/material/Box"
import type { NavIcon } from "./navEntries"
import type { Badges } from "./navBadges"

const DOT = 7

function Dot({
  color,
  at,
  kind,
}: {
  color: string
  at: { top?: number; bottom?: number; left?: number; right?: number }
  kind: string
}) {
  return (
    <Box
      component="span"
      data-badge-dot={kind}
      sx={{
        position: "absolute",
        ...at,
        width: DOT,
        height: DOT,
        borderRadius: "50%",
        bgcolor: color,
        border: "1px solid",
        borderColor: "background.paper",
        boxSizing: "content-box",
        pointerEvents: "none",
      }}
    />
  )
}

/** A navigation icon with its count and its important, changed and commented dots. */
export function BadgedIcon({ Icon, badges, size }: { Icon: NavIcon; badges: Badges; size: number | string }) {
  const off = -DOT / 2 - 1
  return (
    <Box
      component="span"
      sx={{ position: "relative", display: "inline-flex", width: size, height: size, flexShrink: 0 }}
    >
      <Icon sx={{ fontSize: size }} />
      {badges.count > 0 && (
        <Box
          component="span"
          data-badge-count
          sx={{
            position: "absolute",
            top: -6,
            right: -8,
            minWidth: 15,
            height: 15,
            px: "3px",
            boxSizing: "border-box",
            borderRadius: "8px",
            bgcolor: "primary.main",
            color: "primary.contrastText",
            fontSize: "9px",
            fontWeight: 700,
            lineHeight: "15px",
            textAlign: "center",
            pointerEvents: "none",
          }}
        >
          {badges.count}
        </Box>
      )}
      {badges.important && <Dot kind="important" color="error.main" at={{ top: off, left: off }} />}
      {badges.changed && <Dot kind="changed" color="warning.main" at={{ bottom: off, right: off }} />}
      {badges.commented && <Dot kind="commented" color="info.main" at={{ bottom: off, left: off }} />}
    </Box>
  )
}
