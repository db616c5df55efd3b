// What types and titles are called where they are shown.
import { ITEM_TYPES } from "../../data/itemTypes"
import { t } from "../../i18n"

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
