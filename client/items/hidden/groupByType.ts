// Rows of several types, grouped the way the navigation lists sections.
import { typeName } from "../registry/typeNames"
import { t } from "../../i18n"
import { sectionType, sectionTypes } from "../registry"

/** The navigation's order of types, each with the codes it groups (the files section lists folders before files). */
export const GROUP_ORDER: readonly string[] = sectionTypes().flatMap((d) => d.hideGroups ?? [d.code])

export interface TypeGroup<R> {
  type: string
  list: R[]
}

const collator = new Intl.Collator("ru")

function rank(type: string): number {
  const at = GROUP_ORDER.indexOf(type)
  return at < 0 ? GROUP_ORDER.length : at
}

/**
 * Groups in the navigation's order, other types after them by their code;
 * inside a group by title (a missing title counts as empty text).
 */
export function groupByType<R extends { type: string; title?: string | null }>(rows: readonly R[]): TypeGroup<R>[] {
  const byType = new Map<string, R[]>()
  for (const r of rows) {
    const list = byType.get(r.type)
    if (list) list.push(r)
    else byType.set(r.type, [r])
  }
  const groups = [...byType.entries()].map(([type, list]) => ({
    type,
    list: [...list].sort((a, b) => collator.compare(a.title ?? "", b.title ?? "")),
  }))
  return groups.sort((a, b) => rank(a.type) - rank(b.type) || (a.type < b.type ? -1 : a.type > b.type ? 1 : 0))
}

/** A group's heading: the section's name for section types, else the type's own name. */
export function groupHeading(type: string): string {
  // "folder" has a place in the order but no section of its own name: it is named as a type.
  const section = sectionType(type)
  return section ? t(section.nav.labelKey) : typeName(type)
}
