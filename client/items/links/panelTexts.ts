// The texts of each panel's add and unlink dialogs.
import type { LinkPanel } from "./linkRules"

export interface PanelTexts {
  /** Hover text of the add button. */
  add: string
  /** Title of the add dialog, with {{target}} for the host. */
  addTo: string
  unlinkTitle: string
  unlinkConfirm: string
  /** Stands for the row's name when it has none. */
  fallback: string
  /** The confirming button of the unlink dialog. */
  unlinkButton: string
}

const texts = (ns: string, add: string, fallback: string): PanelTexts => ({
  add: `sec.${ns}.${add}`,
  addTo: `sec.${ns}.addTo`,
  unlinkTitle: `sec.${ns}.unlinkTitle`,
  unlinkConfirm: `sec.${ns}.unlinkConfirm`,
  fallback: `sec.${ns}.${fallback}`,
  unlinkButton: "sec.common.unlink",
})

// i18n-keys: sec.notes.*, sec.lists.*, sec.mail.*, sec.places.*, sec.files.*, sec.projects.*
// i18n-keys: sec.spaces.*, sec.chats.*, sec.people.*, sec.common.unlink, common.remove
const PANEL_TEXTS: Partial<Record<LinkPanel, PanelTexts>> = {
  note: texts("notes", "addTitle", "thisNote"),
  list: texts("lists", "addTitle", "thisList"),
  mail: texts("mail", "addTitle", "thisMail"),
  place: texts("places", "addTitle", "thisPlace"),
  file: texts("files", "addTitle", "thisItem"),
  project: texts("projects", "addTitle", "thisProject"),
  space: texts("spaces", "addTitle", "thisSpace"),
  chat: texts("chats", "attachTitle", "thisChat"),
  contact: {
    add: "sec.people.addTitle",
    addTo: "sec.people.addTo",
    unlinkTitle: "common.remove",
    unlinkConfirm: "sec.people.unlinkConfirm",
    fallback: "sec.people.noNamePerson",
    unlinkButton: "common.remove",
  },
}

/** The panel's texts; null for panels whose dialogs belong to their own type (tags). */
export function panelTexts(panel: LinkPanel): PanelTexts | null {
  return PANEL_TEXTS[panel] ?? null
}
