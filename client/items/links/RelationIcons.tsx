// The small icons before a row that say how it is linked to the page's item,
// with their hover texts.
import type { SvgIconComponent } from "@mui/icons-material"
import ArrowDownwardOutlined from "@mui/icons-material/ArrowDownwardOutlined"
import ArrowUpwardOutlined from "@mui/icons-material/ArrowUpwardOutlined"
import AssignmentIndOutlined from "@mui/icons-material/AssignmentIndOutlined"
import AttachFileOutlined from "@mui/icons-material/AttachFileOutlined"
import EventAvailableOutlined from "@mui/icons-material/EventAvailableOutlined"
import FormatQuoteOutlined from "@mui/icons-material/FormatQuoteOutlined"
import LinkOutlined from "@mui/icons-material/LinkOutlined"
import LocalOfferOutlined from "@mui/icons-material/LocalOfferOutlined"
import PlaceOutlined from "@mui/icons-material/PlaceOutlined"
import SyncAltOutlined from "@mui/icons-material/SyncAltOutlined"
import Box from "@mui/material/Box"
import Tooltip from "@mui/material/Tooltip"
import type { RelationKind } from "../../data/relations"
import { useI18n } from "../../i18n"
import type { RowRelation } from "./relationList"

// i18n-keys: misc.relation.*
/**
 * Dictionary key of the hover text of a row's relation icon; `dir` is the
 * row's side of the relation. A row inside the page's item ("out") "belongs
 * to" it; a row holding the page's item ("in") "contains" it.
 */
export function relationHoverKey(kind: string | null | undefined, dir: string | null | undefined): string {
  switch (kind) {
    case "belongs_to":
      return dir === "in" ? "misc.relation.contains" : "misc.relation.within"
    case "embedded_in":
      return dir === "in" ? "misc.relation.embedded" : "misc.relation.embeddedHost"
    case "connected_to":
      return "misc.relation.connected"
    case "located_at":
      return "misc.relation.place"
    case "attending":
      return "misc.relation.attendee"
    case "attached_to":
      return "misc.relation.attached"
    case "assigned":
      return "misc.relation.assignee"
    case "tagged":
      return "misc.relation.tagged"
    default:
      return "misc.relation.other"
  }
}

const RELATION_ICONS: Record<RelationKind, SvgIconComponent> = {
  belongs_to: ArrowUpwardOutlined,
  connected_to: SyncAltOutlined,
  located_at: PlaceOutlined,
  attending: EventAvailableOutlined,
  attached_to: AttachFileOutlined,
  assigned: AssignmentIndOutlined,
  tagged: LocalOfferOutlined,
  embedded_in: FormatQuoteOutlined,
}

/** The icon of a row's relation; containment points down when the row holds the page's item. */
export function relationIcon(kind: string | null | undefined, dir: string | null | undefined): SvgIconComponent {
  if (kind === "belongs_to" && dir === "in") return ArrowDownwardOutlined
  return kind && Object.prototype.hasOwnProperty.call(RELATION_ICONS, kind)
    ? RELATION_ICONS[kind as RelationKind]
    : LinkOutlined
}

/** One icon per kind of link between a panel row and the host. */
export function RelationIcons({ relations }: { relations: readonly RowRelation[] }) {
  const { t } = useI18n()
  if (relations.length === 0) return null
  return (
    <Box
      component="span"
      data-relations={relations.map((r) => r.kind).join(" ")}
      sx={{ display: "inline-flex", gap: 0.25, flexShrink: 0 }}
    >
      {relations.map((r, i) => {
        const Icon = relationIcon(r.kind, r.dir)
        const label = t(relationHoverKey(r.kind, r.dir))
        return (
          <Tooltip key={`${r.kind}:${r.dir}:${i}`} title={label}>
            <Icon aria-label={label} data-relation={r.kind} sx={{ fontSize: 14 }} color="action" />
          </Tooltip>
        )
      })}
    </Box>
  )
}
