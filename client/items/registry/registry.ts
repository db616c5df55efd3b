// The registered item types and the lookups every consumer reads. This module
// holds no type of its own: allTypes.ts fills it, in the order the navigation,
// the home page and the item page's panels follow.
import FolderOutlined from "@mui/icons-material/FolderOutlined"
import type { SvgIconComponent } from "@mui/icons-material"
import ChatBubbleOutlineOutlined from "@mui/icons-material/ChatBubbleOutlineOutlined"
import LockPersonOutlined from "@mui/icons-material/LockPersonOutlined"
import { isFolderType, type SectionType } from "../../data/itemTypes"
import { isProcedureReady } from "../../data/pendingProcedures"
import type { DropRow, ItemTypeDescriptor, SectionSpec } from "./itemType"

/** A type with a section page and a panel. */
export type SectionDescriptor = ItemTypeDescriptor & {
  code: SectionType
  nav: NonNullable<ItemTypeDescriptor["nav"]>
  section: SectionSpec
}

const byCode = new Map<string, ItemTypeDescriptor>()
const ordered: ItemTypeDescriptor[] = []

/** Adds a type; a code registered twice is a mistake in allTypes.ts. */
export function registerItemType<D extends ItemTypeDescriptor>(d: D): D {
  if (byCode.has(d.code)) throw new Error(`item type ${d.code} registered twice`)
  byCode.set(d.code, d)
  ordered.push(d)
  return d
}

/** The descriptor that speaks for a code; null for codes the client does not know. */
export function itemTypeOf(code: string | null | undefined): ItemTypeDescriptor | null {
  if (!code) return null
  return byCode.get(code) ?? null
}

/** Every registered descriptor, in registration order. */
export function registeredTypes(): readonly ItemTypeDescriptor[] {
  return ordered
}

function isSection(d: ItemTypeDescriptor): d is SectionDescriptor {
  return d.section !== undefined && d.nav !== undefined
}

/** The types with a section, in the navigation's order (the home page's and the panels' too). */
export function sectionTypes(): readonly SectionDescriptor[] {
  return ordered.filter(isSection)
}

export function sectionType(code: string): SectionDescriptor | null {
  const d = byCode.get(code)
  return d && d.code === code && isSection(d) ? d : null
}

/** The panels of an item page, in order: those whose read with a host exists. */
export function panelTypes(ready: (rpc: string) => boolean = isProcedureReady): readonly SectionDescriptor[] {
  return sectionTypes().filter((d) => ready(d.section.read.hostRpc))
}

/** The rows of the drop table, by rank. */
export function dropRows(): readonly DropRow[] {
  return ordered.flatMap((d) => d.drops ?? []).sort((a, b) => a.rank - b.rank)
}

export interface SectionInfo {
  /** The section whose page lists this type. */
  section: SectionType
  route: string
  /** Dictionary key of the section's name. */
  nameKey: string
  /** The folder type used inside that section, if it has folders. */
  folderType: string | null
}

/** The section a type is listed in (folders count for the section they belong to); null for unknown codes. */
export function sectionOf(code: string): SectionInfo | null {
  const owner = itemTypeOf(code)
  const section = owner?.sectionOf ? owner.sectionOf(code) : owner ? owner.code : null
  const d = section ? sectionType(section) : null
  if (!d) return null
  return { section: d.code, route: d.nav.route, nameKey: d.nav.labelKey, folderType: d.section.folderType }
}

// Card types that are not items but are drawn like them.
const CARD_ICONS: Record<string, SvgIconComponent> = {
  message: ChatBubbleOutlineOutlined,
  access: LockPersonOutlined,
}

/** The outline icon of a type code; folders share one; null for codes the client does not know. */
export function typeIcon(code: string | null | undefined): SvgIconComponent | null {
  if (!code) return null
  const d = itemTypeOf(code)
  if (d) return d.Icon
  if (isFolderType(code)) return FolderOutlined
  return Object.prototype.hasOwnProperty.call(CARD_ICONS, code) ? CARD_ICONS[code] : null
}
