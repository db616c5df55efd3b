// The texts of each panel's add and unlink dialogs, from its type's descriptor.
import { itemTypeOf, type PanelTexts } from "../registry"

export type { PanelTexts } from "../registry"

// i18n-keys: sec.notes.*, sec.lists.*, sec.mail.*, sec.places.*, sec.files.*, sec.projects.*
// i18n-keys: sec.spaces.*, sec.chats.*, sec.people.*, sec.common.unlink, common.remove
/** The panel's texts; null for panels whose dialogs belong to their own type (tags). */
export function panelTexts(panel: string): PanelTexts | null {
  return itemTypeOf(panel)?.links?.texts ?? null
}
