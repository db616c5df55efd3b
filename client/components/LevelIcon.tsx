// How an access level is shown: its name and its icon with a hover text.
import type { SvgIconComponent } from "@mui/icons-material"
import ChatBubbleOutlineOutlined from "@mui/icons-material/ChatBubbleOutlineOutlined"
import EditOutlined from "@mui/icons-material/EditOutlined"
import KeyOutlined from "@mui/icons-material/KeyOutlined"
import PersonOutlined from "@mui/icons-material/PersonOutlined"
import VisibilityOutlined from "@mui/icons-material/VisibilityOutlined"
import type { SvgIconProps } from "@mui/material/SvgIcon"
import { isAccessLevel, type AccessLevel } from "../data/levels"
import { t } from "../i18n"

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
