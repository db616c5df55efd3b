// The navigation's entries: the sections, as the item-type registry lists
// them, then the service pages.
import BadgeOutlined from "@mui/icons-material/BadgeOutlined"
import DeleteOutline from "@mui/icons-material/DeleteOutline"
import HistoryOutlined from "@mui/icons-material/HistoryOutlined"
import SettingsSuggestOutlined from "@mui/icons-material/SettingsSuggestOutlined"
import VisibilityOffOutlined from "@mui/icons-material/VisibilityOffOutlined"
import type { SvgIconProps } from "@mui/material/SvgIcon"
import type { ComponentType } from "react"
import { UsersIcon } from "../components/icons/UsersIcon"
import type { SectionType } from "../data/itemTypes"
import { sectionTypes } from "../items/registry"

export type NavIcon = ComponentType<SvgIconProps>

export interface NavEntry {
  route: string
  /** Dictionary key of the label. */
  labelKey: string
  Icon: NavIcon
  /** Sections have a type and so badges; service pages have none. */
  type?: SectionType
}

export const SECTION_ENTRIES: readonly NavEntry[] = sectionTypes().map((d) => ({ type: d.code, ...d.nav }))

// i18n-keys: nav.*
const SERVICE_ENTRIES: readonly NavEntry[] = [
  { route: "/settings", labelKey: "nav.settings", Icon: SettingsSuggestOutlined },
  { route: "/users", labelKey: "nav.users", Icon: UsersIcon },
  { route: "/journal", labelKey: "nav.journal", Icon: HistoryOutlined },
  { route: "/hidden", labelKey: "nav.hidden", Icon: VisibilityOffOutlined },
  { route: "/trash", labelKey: "nav.trash", Icon: DeleteOutline },
]

const ADMIN_ENTRY: NavEntry = { route: "/admin", labelKey: "nav.admin", Icon: BadgeOutlined }

/** The service entries; administration comes last and only for administrators. */
export function serviceEntries(isAdmin: boolean): readonly NavEntry[] {
  return isAdmin ? [...SERVICE_ENTRIES, ADMIN_ENTRY] : SERVICE_ENTRIES
}
