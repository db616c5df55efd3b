// The editor or view at the top of the item page, by type.
import type { ReactNode } from "react"
import { isFolderType } from "../../data/itemTypes"
import type { ItemEditorProps } from "./editorProps"
import { SimpleTitleEditor } from "./SimpleTitleEditor"

// Types with an editor or view of their own. Until one is plugged in here the
// title card stands in for it, so every item can be renamed and trashed.
const OWN_VIEWS: Partial<Record<string, (p: ItemEditorProps) => ReactNode>> = {}

const TITLE_CARD_TYPES = new Set([
  "note", "list", "file", "place", "project", "space", "event", "task", "contact", "mail", "chat",
])

/** Whether the type shows anything above the panels (tags and unknown types do not). */
export function hasEditor(type: string): boolean {
  return type in OWN_VIEWS || TITLE_CARD_TYPES.has(type) || isFolderType(type)
}

export function ItemEditor(props: ItemEditorProps) {
  const own = OWN_VIEWS[props.type]
  if (own) return <>{own(props)}</>
  if (!hasEditor(props.type)) return null
  return <SimpleTitleEditor {...props} />
}
