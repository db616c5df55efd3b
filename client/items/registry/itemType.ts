// What a descriptor says about one item type. Each type has one descriptor
// module in its own folder; allTypes.ts registers them in order.
import type { SvgIconComponent } from "@mui/icons-material"
import type { SvgIconProps } from "@mui/material/SvgIcon"
import type { ComponentType, LazyExoticComponent } from "react"
import type { FolderType, SectionType } from "../../data/itemTypes"
import type { QueryKeyName, SectionKeys } from "../../data/queryKeys"
import type { RpcName } from "../../data/rpcCatalogue"
import type { TreeRow } from "../../data/trees"
import type { ItemEditorProps } from "../item/editorProps"
import type { RowRelation } from "../links/relationList"
import type { SectionProps } from "../sections/sectionProps"
import type { SortDir, SortField } from "../sections/treeView"
import type { DragItem, DropAction, LinkPlan } from "./plans"
import type { LazyPart } from "../../components/lazyPart"

/** How the rows of a section become nodes. */
export type SectionShape = "folders" | "forest" | "flat"

/** Which controls the card has. */
export type ControlSet = "full" | "events" | "chats" | "tags"

/** A section's read: one procedure with and without a host, stored under the type's two keys. */
export interface SectionRead {
  rpc: RpcName
  hostRpc: RpcName
  keys: SectionKeys
  /** Parameters when they are not the tree reads' `p_show_all` and `p_host`. */
  params?: (showAll: boolean, host?: string) => Record<string, unknown>
  /** Rows when the read does not answer tree rows as they are. */
  toRow?: (raw: Record<string, unknown>) => TreeRow
  /** Further keys that the section's writes make stale. */
  alsoStale?: readonly (readonly [QueryKeyName, ...unknown[]])[]
}

export interface SectionSpec {
  folderType: FolderType | null
  shape: SectionShape
  controls: ControlSet
  /** Sort options, the default first; empty when the section offers none. */
  sorts: readonly SortField[]
  defaultDir: SortDir
  /** Dictionary key of the text of a card that shows nothing. */
  emptyKey: string
  /** Dictionary key of the new-folder button and dialog, when the section has one. */
  newFolderKey: string | null
  /** Dictionary key of the create button and dialog, when the section page can create this type. */
  createKey: string | null
  /** Folders are made at the top level only (the files section). */
  topLevelFolders?: boolean
  /** On the page of one of its folders, the panel makes folders inside it. */
  foldersInsideHost?: boolean
  read: SectionRead
}

export interface NavSpec {
  route: string
  /** Dictionary key of the label. */
  labelKey: string
  Icon: ComponentType<SvgIconProps>
}

export interface PageSpec {
  /** The section crumb between "kelvoria" and the item. */
  crumb: boolean
  /** The editor's own card renames and hides the item, so the header offers neither. */
  ownCard: boolean
  /** Procedures the item page calls for this type on every visit. */
  reads?: readonly RpcName[]
}

export interface CreateDialogProps {
  open: boolean
  onClose: () => void
  title: string
  type: string
  /** Makes the item; the dialog closes when it succeeds. */
  create: (name: string) => Promise<void>
}

/** What a link row sees: the host, the picked item and the host tag's usable name. */
export interface LinkContext {
  host: { id: string; type: string; name?: string | null }
  item: { id: string; type: string; title?: string | null }
  hostTag: string | null
}

/** One row of the attach table: the first row naming the host's type (or "any") decides. */
export interface AttachRow {
  hosts: readonly string[] | "any"
  plan: (c: LinkContext) => LinkPlan | null
}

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

export interface LinkRows {
  attach: readonly AttachRow[]
  /** How the unlink button of a row removes `rel`; null: no unlink. */
  unlink: (c: LinkContext, rel: RowRelation) => LinkPlan | null
  /** The add and unlink dialogs' texts; null when the type's own views do that. */
  texts: PanelTexts | null
}

/**
 * One row of the drop table. Rows are tried by rank across all types; a row
 * whose types match and whose plan answers (even with no action) decides.
 */
export interface DropRow {
  rank: number
  sources: readonly string[] | "any"
  targets: readonly string[] | "any"
  /** Null: the row does not apply after all, the next one is tried. */
  plan: (source: DragItem, target: DragItem) => DropAction[] | null
}

export interface ItemTypeDescriptor {
  code: string
  Icon: SvgIconComponent
  /** The section this type is listed in: its own, or the one its folders belong to. */
  sectionOf?: (code: string) => SectionType | null
  nav?: NavSpec
  section?: SectionSpec
  page: PageSpec
  /** The view at the top of the item page, loaded on first use; none for types that show only panels. */
  Editor?: LazyExoticComponent<ComponentType<ItemEditorProps>>
  CreateDialog?: LazyExoticComponent<ComponentType<CreateDialogProps>>
  /** The type's own section panel, loaded on first use; the shared panel otherwise. */
  Panel?: LazyPart<ComponentType<SectionProps>>
  /** The type's panel on item pages: what its add and unlink do. */
  links?: LinkRows
  drops?: readonly DropRow[]
  /** The codes grouped under this type where rows of many types are listed by type, in order. */
  hideGroups?: readonly string[]
}

/** Checks a descriptor's shape where it is written. */
export function defineItemType<D extends ItemTypeDescriptor>(d: D): D {
  return d
}
