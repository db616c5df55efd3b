// What the item page hands to the editor or view of every type.
import type { ReactNode } from "react"
import type { AccessLevel } from "../../data/levels"
import type { MoreAction, MoreToggle } from "../sections/MoreMenu"

/** The page's own entries of an editor's "More" menu: toggles first, then actions. */
export interface PageMenu {
  toggles: MoreToggle[]
  actions: MoreAction[]
}

export interface ItemEditorProps {
  id: string
  type: string
  version: number
  /** Empty text when the item has no title. */
  title: string
  /** The note's text or the mail's body; null for other types. */
  body: string | null
  menu: PageMenu
  /** The title as it is being typed, for the breadcrumb. */
  onLiveTitle: (text: string) => void
  /** Opens the page's trash dialog. */
  onTrash: () => void
  /** The user's level on the item, once read. */
  level: AccessLevel | null
  /** Shown below the title row (the file view and the like). */
  children?: ReactNode
}
