// What the item page decides from the item's type alone: its section crumb,
// where it goes after the trash, and which header buttons it shows.
import { isFolderType, SECTION_TYPES } from "../../data/itemTypes"

export interface SectionCrumb {
  /** Dictionary key of the section's name. */
  labelKey: string
  route: string
}

const CRUMBS: Record<string, SectionCrumb> = {
  task: { labelKey: "sections.task", route: "/tasks" },
  note: { labelKey: "sections.note", route: "/notes" },
  list: { labelKey: "sections.list", route: "/lists" },
  project: { labelKey: "sections.project", route: "/projects" },
  place: { labelKey: "sections.place", route: "/places" },
  event: { labelKey: "sections.event", route: "/events" },
  contact: { labelKey: "sections.contact", route: "/contacts" },
  space: { labelKey: "sections.space", route: "/spaces" },
  file: { labelKey: "sections.file", route: "/files" },
  folder: { labelKey: "sections.file", route: "/files" },
  chat: { labelKey: "sections.chat", route: "/chats" },
  mail: { labelKey: "sections.mail", route: "/mail" },
}

/** The crumb between "kelvoria" and the item; folder types of other sections and tags have none. */
export function sectionCrumb(type: string): SectionCrumb | null {
  return Object.prototype.hasOwnProperty.call(CRUMBS, type) ? CRUMBS[type]! : null
}

/** Where the page goes once the item is in the trash. */
export function sectionRouteOf(type: string): string {
  const crumb = sectionCrumb(type)
  if (crumb) return crumb.route
  if (type.endsWith("_folder")) {
    const base = sectionCrumb(type.slice(0, -"_folder".length))
    if (base) return base.route
  }
  return "/"
}

// Types whose editor renames and hides them from its own card.
const OWN_EDITOR = new Set([
  "task", "project", "place", "space", "note", "list", "folder", "file", "contact", "event", "mail", "chat",
])

/** The header's edit button (rename dialog). */
export function showsEditButton(type: string): boolean {
  return !OWN_EDITOR.has(type)
}

/** The header's hide button; folders hide from their title card's menu. */
export function showsHideButton(type: string): boolean {
  return !OWN_EDITOR.has(type) && !isFolderType(type)
}

/** The panels below the editor, in the order they stand. */
export const PANEL_ORDER = [
  "task", "event", "list", "note", "file", "project", "space", "place", "contact", "chat", "mail", "tag",
] as const satisfies readonly (typeof SECTION_TYPES)[number][]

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
