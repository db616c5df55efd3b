// Kinds of links between items and how a list row shows them.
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
import type { SvgIconProps } from "@mui/material/SvgIcon"
import { t } from "../i18n"

export const RELATION_KINDS = [
  "belongs_to", "connected_to", "located_at", "attending", "attached_to", "assigned", "tagged", "embedded_in",
] as const
export type RelationKind = (typeof RELATION_KINDS)[number]

/** One row of the `relations` table. */
export interface RelationRow {
  from_id: string
  to_id: string
  kind: string
}

/** Side of a relation as seen from a listed row: "out" when the row is the `from_id` end. */
export type RelationDir = "in" | "out"

// i18n-keys: misc.relation.*
/**
 * Dictionary key of the hover text of a row's relation icon. `dir` is the
 * row's `rel_dir`: "out" means the page's item is the `to_id` end (the
 * container, or the note whose text embeds the row).
 */
export function relationHoverKey(kind: string | null | undefined, dir: string | null | undefined): string {
  switch (kind) {
    case "belongs_to":
      return dir === "in" ? "misc.relation.within" : "misc.relation.contains"
    case "embedded_in":
      return dir === "in" ? "misc.relation.embeddedHost" : "misc.relation.embedded"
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
  belongs_to: ArrowDownwardOutlined,
  connected_to: SyncAltOutlined,
  located_at: PlaceOutlined,
  attending: EventAvailableOutlined,
  attached_to: AttachFileOutlined,
  assigned: AssignmentIndOutlined,
  tagged: LocalOfferOutlined,
  embedded_in: FormatQuoteOutlined,
}

/** The small icon of a row's relation; containment points up when the row is the container. */
export function relationIcon(kind: string | null | undefined, dir: string | null | undefined): SvgIconComponent {
  if (kind === "belongs_to" && dir === "in") return ArrowUpwardOutlined
  return kind && Object.prototype.hasOwnProperty.call(RELATION_ICONS, kind)
    ? RELATION_ICONS[kind as RelationKind]
    : LinkOutlined
}

export function RelationIcon({
  kind,
  dir,
  ...props
}: { kind: string | null | undefined; dir: string | null | undefined } & SvgIconProps) {
  const Icon = relationIcon(kind, dir)
  return <Icon titleAccess={t(relationHoverKey(kind, dir))} {...props} />
}
