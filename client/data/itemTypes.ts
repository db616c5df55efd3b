// Item type codes, their names, icons and sections.
import type { SvgIconComponent } from "@mui/icons-material"
import AccountTreeOutlined from "@mui/icons-material/AccountTreeOutlined"
import ChatBubbleOutlineOutlined from "@mui/icons-material/ChatBubbleOutlineOutlined"
import ChatOutlined from "@mui/icons-material/ChatOutlined"
import DescriptionOutlined from "@mui/icons-material/DescriptionOutlined"
import EventOutlined from "@mui/icons-material/EventOutlined"
import FolderOutlined from "@mui/icons-material/FolderOutlined"
import InsertDriveFileOutlined from "@mui/icons-material/InsertDriveFileOutlined"
import ListAltOutlined from "@mui/icons-material/ListAltOutlined"
import LocalOfferOutlined from "@mui/icons-material/LocalOfferOutlined"
import LockPersonOutlined from "@mui/icons-material/LockPersonOutlined"
import MailOutlined from "@mui/icons-material/MailOutlined"
import PersonOutlined from "@mui/icons-material/PersonOutlined"
import PlaceOutlined from "@mui/icons-material/PlaceOutlined"
import TaskAltOutlined from "@mui/icons-material/TaskAltOutlined"
import WorkspacesOutlined from "@mui/icons-material/WorkspacesOutlined"
import type { SvgIconProps } from "@mui/material/SvgIcon"
import { t } from "../i18n"

export const SECTION_TYPES = [
  "space", "project", "task", "note", "list", "file", "event", "place", "contact", "mail", "chat", "tag",
] as const
export type SectionType = (typeof SECTION_TYPES)[number]

export const FOLDER_TYPES = [
  "folder", "note_folder", "list_folder", "mail_folder", "contact_folder", "chat_folder", "place_folder",
] as const
export type FolderType = (typeof FOLDER_TYPES)[number]

export const ITEM_TYPES = [...SECTION_TYPES, ...FOLDER_TYPES] as const
export type ItemType = SectionType | FolderType

export function isItemType(code: unknown): code is ItemType {
  return typeof code === "string" && (ITEM_TYPES as readonly string[]).includes(code)
}

/** "folder" and every "..._folder" code. */
export function isFolderType(code: string | null | undefined): boolean {
  return typeof code === "string" && (code === "folder" || code.endsWith("_folder"))
}

export interface SectionInfo {
  /** The section whose page lists this type. */
  section: SectionType
  route: string
  /** Dictionary key of the section's name. */
  nameKey: string
  /** The folder type used inside that section, if it has folders. */
  folderType: FolderType | null
}

const SECTION_FOLDER: Partial<Record<SectionType, FolderType>> = {
  note: "note_folder",
  list: "list_folder",
  file: "folder",
  place: "place_folder",
  contact: "contact_folder",
  mail: "mail_folder",
  chat: "chat_folder",
}

const SECTION_ROUTE: Record<SectionType, string> = {
  space: "/spaces",
  project: "/projects",
  task: "/tasks",
  note: "/notes",
  list: "/lists",
  file: "/files",
  event: "/events",
  place: "/places",
  contact: "/contacts",
  mail: "/mail",
  chat: "/chats",
  tag: "/tags",
}

/** The section a type is listed in (folders count for the section they belong to); null for unknown codes. */
export function sectionOf(code: string): SectionInfo | null {
  let section: string = code
  if (code === "folder") section = "file"
  else if (code.endsWith("_folder")) section = code.slice(0, -"_folder".length)
  if (!(SECTION_TYPES as readonly string[]).includes(section)) return null
  const s = section as SectionType
  return { section: s, route: SECTION_ROUTE[s], nameKey: `sections.${s}`, folderType: SECTION_FOLDER[s] ?? null }
}

// Card types that are not items but are drawn like them.
export const CARD_TYPES = ["message", "access"] as const

const TYPE_ICONS: Record<string, SvgIconComponent> = {
  space: WorkspacesOutlined,
  project: AccountTreeOutlined,
  task: TaskAltOutlined,
  note: DescriptionOutlined,
  list: ListAltOutlined,
  file: InsertDriveFileOutlined,
  event: EventOutlined,
  place: PlaceOutlined,
  contact: PersonOutlined,
  mail: MailOutlined,
  chat: ChatOutlined,
  tag: LocalOfferOutlined,
  message: ChatBubbleOutlineOutlined,
  access: LockPersonOutlined,
}

/** The outline icon of a type code; folders share one; null for codes the client does not know. */
export function typeIcon(code: string | null | undefined): SvgIconComponent | null {
  if (!code) return null
  if (isFolderType(code)) return FolderOutlined
  return Object.prototype.hasOwnProperty.call(TYPE_ICONS, code) ? TYPE_ICONS[code] : null
}

export function TypeIcon({ type, ...props }: { type: string | null | undefined } & SvgIconProps) {
  const Icon = typeIcon(type)
  return Icon ? <Icon {...props} /> : null
}

// i18n-keys: misc.typeName.*
const NAMED_TYPES: readonly string[] = [...ITEM_TYPES, "message"]

/** Display name of a type (e.g. "note folder"); the raw code for codes without a name. */
export function typeName(code: string): string {
  return NAMED_TYPES.includes(code) ? t(`misc.typeName.${code}`) : code
}

// i18n-keys: pg.type.*
/** The type's label on the item page (a contact is a "person"); the raw code where there is none. */
export function pageTypeName(code: string): string {
  return (ITEM_TYPES as readonly string[]).includes(code) ? t(`pg.type.${code}`) : code
}

function blank(title: string | null | undefined): boolean {
  return title === null || title === undefined || title === ""
}

/** An item's title as pages show it: "(untitled)" when missing. */
export function displayTitle(title: string | null | undefined): string {
  return blank(title) ? t("pg.untitled") : (title as string)
}

/** An item's title as section lists show it. */
export function sectionTitle(title: string | null | undefined): string {
  return blank(title) ? t("sec.common.noName") : (title as string)
}
