// The signed-in user's access level on an item.
import type { SvgIconComponent } from "@mui/icons-material"
import ChatBubbleOutlineOutlined from "@mui/icons-material/ChatBubbleOutlineOutlined"
import EditOutlined from "@mui/icons-material/EditOutlined"
import KeyOutlined from "@mui/icons-material/KeyOutlined"
import PersonOutlined from "@mui/icons-material/PersonOutlined"
import VisibilityOutlined from "@mui/icons-material/VisibilityOutlined"
import type { SvgIconProps } from "@mui/material/SvgIcon"
import { t } from "../i18n"

export const ACCESS_LEVELS = ["owner", "editor", "commenter", "reader"] as const
export type AccessLevel = (typeof ACCESS_LEVELS)[number]

export function isAccessLevel(v: unknown): v is AccessLevel {
  return typeof v === "string" && (ACCESS_LEVELS as readonly string[]).includes(v)
}

const RANK: Record<AccessLevel | "none", number> = { none: 0, reader: 1, commenter: 2, editor: 3, owner: 4 }

/** Orders levels for comparison; anything that is not a level ranks as none (0). */
export function levelRank(level: string | null | undefined): number {
  return level && Object.prototype.hasOwnProperty.call(RANK, level) ? RANK[level as AccessLevel] : 0
}

// i18n-keys: misc.level.*
/** The level's name ("owner" ...); empty for a missing or unknown level. */
export function levelName(level: string | null | undefined): string {
  return isAccessLevel(level) ? t(`misc.level.${level}`) : ""
}

const LEVEL_ICONS: Record<AccessLevel, SvgIconComponent> = {
  owner: KeyOutlined,
  editor: EditOutlined,
  commenter: ChatBubbleOutlineOutlined,
  reader: VisibilityOutlined,
}

/** The level's icon; unknown or missing levels get the person icon (shown greyed). */
export function levelIcon(level: string | null | undefined): SvgIconComponent {
  return isAccessLevel(level) ? LEVEL_ICONS[level] : PersonOutlined
}

/** The icon of a level with its hover text; an unknown level is a greyed person. */
export function LevelIcon({ level, ...props }: { level: string | null | undefined } & SvgIconProps) {
  const Icon = levelIcon(level)
  if (!isAccessLevel(level)) return <Icon {...props} color="disabled" />
  return <Icon titleAccess={t("misc.ownership.myLevel", { level: levelName(level) })} {...props} />
}
