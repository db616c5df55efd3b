// The navigation's entries: the twelve sections, then the service pages.
import ArchitectureOutlined from "@mui/icons-material/ArchitectureOutlined"
import BadgeOutlined from "@mui/icons-material/BadgeOutlined"
import ChecklistOutlined from "@mui/icons-material/ChecklistOutlined"
import DeleteOutline from "@mui/icons-material/DeleteOutline"
import DescriptionOutlined from "@mui/icons-material/DescriptionOutlined"
import EventOutlined from "@mui/icons-material/EventOutlined"
import ForumOutlined from "@mui/icons-material/ForumOutlined"
import HistoryOutlined from "@mui/icons-material/HistoryOutlined"
import MailOutline from "@mui/icons-material/MailOutline"
import PeopleAltOutlined from "@mui/icons-material/PeopleAltOutlined"
import PlaceOutlined from "@mui/icons-material/PlaceOutlined"
import SaveOutlined from "@mui/icons-material/SaveOutlined"
import SellOutlined from "@mui/icons-material/SellOutlined"
import SettingsSuggestOutlined from "@mui/icons-material/SettingsSuggestOutlined"
import TaskAltOutlined from "@mui/icons-material/TaskAltOutlined"
import VisibilityOffOutlined from "@mui/icons-material/VisibilityOffOutlined"
import type { SvgIconProps } from "@mui/material/SvgIcon"
import type { ComponentType } from "react"
import type { SectionType } from "../data/itemTypes"
import { SpacesIcon } from "../components/icons/SpacesIcon"
import { UsersIcon } from "../components/icons/UsersIcon"

export type NavIcon = ComponentType<SvgIconProps>

export interface NavEntry {
  route: string
  /** Dictionary key of the label. */
  labelKey: string
  Icon: NavIcon
  /** Sections have a type and so badges; service pages have none. */
  type?: SectionType
}

// i18n-keys: sections.*
export const SECTION_ENTRIES: readonly NavEntry[] = [
  { type: "task", route: "/tasks", labelKey: "sections.task", Icon: TaskAltOutlined },
  { type: "event", route: "/events", labelKey: "sections.event", Icon: EventOutlined },
  { type: "list", route: "/lists", labelKey: "sections.list", Icon: ChecklistOutlined },
  { type: "note", route: "/notes", labelKey: "sections.note", Icon: DescriptionOutlined },
  { type: "file", route: "/files", labelKey: "sections.file", Icon: SaveOutlined },
  { type: "project", route: "/projects", labelKey: "sections.project", Icon: ArchitectureOutlined },
  { type: "space", route: "/spaces", labelKey: "sections.space", Icon: SpacesIcon },
  { type: "place", route: "/places", labelKey: "sections.place", Icon: PlaceOutlined },
  { type: "contact", route: "/contacts", labelKey: "sections.contact", Icon: PeopleAltOutlined },
  { type: "chat", route: "/chats", labelKey: "sections.chat", Icon: ForumOutlined },
  { type: "mail", route: "/mail", labelKey: "sections.mail", Icon: MailOutline },
  { type: "tag", route: "/tags", labelKey: "sections.tag", Icon: SellOutlined },
]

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
