// Item type codes and their names. What each type is and shows lives in its
// descriptor (client/items/registry).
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

// Card types that are not items but are drawn like them.
export const CARD_TYPES = ["message", "access"] as const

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
