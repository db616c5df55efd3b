// The badges of a tree row: the access level under the type icon and the
// links count with its neighbourhood popover.
import LinkOutlined from "@mui/icons-material/LinkOutlined"
import PersonOutlined from "@mui/icons-material/PersonOutlined"
import Box from "@mui/material/Box"
import Paper from "@mui/material/Paper"
import Popper from "@mui/material/Popper"
import Tooltip from "@mui/material/Tooltip"
import Typography from "@mui/material/Typography"
import { useQuery } from "@tanstack/react-query"
import { useState } from "react"
import { BrandSpinner } from "../../components/BrandSpinner"
import { LevelIcon, levelName } from "../../components/LevelIcon"
import { typeName } from "../registry/typeNames"
import { TypeIcon } from "../registry/TypeIcon"
import { isAccessLevel } from "../../data/levels"
import { levelQuery } from "../../data/queries"
import { useI18n } from "../../i18n"
import { neighbourhoodQuery, summarise } from "./neighbourhood"
import { totalLinks, type LinkCounts } from "./treeView"

/** The level of a row without one, read when its icon is hovered. */
function UnknownLevel({ id }: { id: string }) {
  const { t } = useI18n()
  const [hovered, setHovered] = useState(false)
  const read = useQuery({ ...levelQuery(id), enabled: hovered })
  const title = read.data ? t("misc.ownership.myLevel", { level: levelName(read.data) }) : ""
  return (
    <Tooltip title={title} open={hovered && title !== ""}>
      <PersonOutlined
        className="kv-level"
        data-level-unknown
        onMouseEnter={() => setHovered(true)}
        onMouseLeave={() => setHovered(false)}
        color="disabled"
      />
    </Tooltip>
  )
}

/** The level under the type icon. */
export function LevelBadge({ id, level }: { id: string; level: string | null }) {
  if (isAccessLevel(level)) return <LevelIcon level={level} className="kv-level" color="action" />
  return <UnknownLevel id={id} />
}

function NeighbourhoodPopover({ id, anchor }: { id: string; anchor: HTMLElement }) {
  const { t } = useI18n()
  const read = useQuery(neighbourhoodQuery(id))
  const lines = read.data ? summarise(read.data) : null
  return (
    <Popper open anchorEl={anchor} placement="bottom-end" sx={{ zIndex: 1500, pointerEvents: "none" }}>
      <Paper elevation={4} sx={{ minWidth: 170, p: 1 }} data-neighbourhood>
        {!lines ? (
          <BrandSpinner size={18} />
        ) : lines.length === 0 ? (
          <Typography variant="body2" color="text.secondary">
            {t("misc.connections.noVisible")}
          </Typography>
        ) : (
          lines.map((l) => (
            <Box key={l.type} sx={{ display: "flex", alignItems: "center", gap: 0.75 }}>
              <TypeIcon type={l.type} sx={{ fontSize: 16 }} color="action" />
              <Typography variant="body2" sx={{ flex: 1 }}>
                {typeName(l.type)}
              </Typography>
              {l.up > 0 && <Typography variant="body2">↑{l.up}</Typography>}
              {l.down > 0 && <Typography variant="body2">↓{l.down}</Typography>}
            </Box>
          ))
        )}
      </Paper>
    </Popper>
  )
}

/** The links count of a row; hovering it shows what the item is linked with. */
export function LinksBadge({ id, counts }: { id: string; counts: LinkCounts | undefined }) {
  const [anchor, setAnchor] = useState<HTMLElement | null>(null)
  const n = counts ? totalLinks(counts[id]) : undefined
  return (
    <span
      className="kv-links"
      data-links={n ?? ""}
      data-count={n ? "" : undefined}
      onMouseEnter={(e) => setAnchor(e.currentTarget)}
      onMouseLeave={() => setAnchor(null)}
    >
      <LinkOutlined style={{ fontSize: 16 }} />
      {n ? <span className="kv-second">{n}</span> : null}
      {anchor && <NeighbourhoodPopover id={id} anchor={anchor} />}
    </span>
  )
}
