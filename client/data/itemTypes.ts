// Item type codes. What each type is, shows and is called lives in its
// descriptor and the registry (client/items/registry).

export const SECTION_TYPES = [
  "space",
  "project",
  "task",
  "note",
  "list",
  "file",
  "event",
  "place",
  "contact",
  "mail",
  "chat",
  "tag",
] as const
export type SectionType = (typeof SECTION_TYPES)[number]

export const FOLDER_TYPES = [
  "folder",
  "note_folder",
  "list_folder",
  "mail_folder",
  "contact_folder",
  "chat_folder",
  "place_folder",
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
