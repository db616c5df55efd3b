// What the item page decides from the item's type alone: its section crumb,
// where it goes after the trash, and which header buttons it shows.
import { isFolderType } from "../../data/itemTypes"
import { itemTypeOf, panelTypes, sectionOf } from "../registry"

export interface SectionCrumb {
  /** Dictionary key of the section's name. */
  labelKey: string
  route: string
}

/** The crumb between "kelvoria" and the item; folder types of other sections and tags have none. */
export function sectionCrumb(type: string): SectionCrumb | null {
  if (!itemTypeOf(type)?.page.crumb) return null
  const section = sectionOf(type)
  return section ? { labelKey: section.nameKey, route: section.route } : null
}

/** Where the page goes once the item is in the trash. */
export function sectionRouteOf(type: string): string {
  const crumb = sectionCrumb(type)
  if (crumb) return crumb.route
  if (type.endsWith("_folder")) return sectionOf(type)?.route ?? "/"
  return "/"
}

/** The header's edit button (rename dialog). */
export function showsEditButton(type: string): boolean {
  return !itemTypeOf(type)?.page.ownCard
}

/** The header's hide button; folders hide from their title card's menu. */
export function showsHideButton(type: string): boolean {
  return showsEditButton(type) && !isFolderType(type)
}

/** The panels below the editor, in the order they stand: those whose read exists. */
export function panelOrder(): string[] {
  return panelTypes().map((d) => d.code)
}

export interface ChatRecord {
  kind: string | null
  title: string | null
  other_name: string | null
  other_accepted: boolean | null
}

/** A chat's name: the other person for a direct chat, the title for a group. */
export function chatName(chat: ChatRecord, t: (key: string) => string): string {
  if (chat.kind === "direct") return chat.other_name ? chat.other_name : t("sec.chats.someone")
  return chat.title ? chat.title : t("sec.chats.untitled")
}

/** The last crumb: what the user is typing, else the title, else "(untitled)"; chats by their name. */
export function itemCrumbName(
  item: { type: string; title: string | null },
  liveTitle: string,
  chat: ChatRecord | null | undefined,
  t: (key: string) => string,
): string {
  if (item.type === "chat") return chat ? chatName(chat, t) : t("pg.untitled")
  if (liveTitle !== "") return liveTitle
  return item.title ? item.title : t("pg.untitled")
}
