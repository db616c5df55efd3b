// What the rows of a card show besides their titles: link counts while the
// links badge is on, creators and last changes while the details badge is on.
import { keepPreviousData, useQuery } from "@tanstack/react-query"
import { useCallback, useMemo } from "react"
import type { CreatorInfo, UpdatedAtInfo } from "../../data/items"
import { creatorsQuery, updatedAtQuery } from "../../data/queries"
import { queryKey } from "../../data/queryKeys"
import { readItemTypes, readProjectDatesMany, readRelationsTouching } from "../../data/tables"
import { rangeOf, rangeText } from "../project/projectDates"
import { useI18n } from "../../i18n"
import { useFormats } from "../../i18n/useFormats"
import { countLinks, countedEnds, type LinkCounts } from "./treeView"

// Ids go into the query string of the table reads; long lists are split so
// that no address grows past what servers accept.
const IDS_PER_READ = 100

function chunks<T>(list: readonly T[], size: number): T[][] {
  const out: T[][] = []
  for (let i = 0; i < list.length; i += size) out.push(list.slice(i, i + size))
  return out
}

/** Items linked to each of the ids, per type: the relations of the ids, then the types of their other ends. */
export async function readLinkCounts(ids: readonly string[]): Promise<LinkCounts> {
  if (ids.length === 0) return {}
  const relations = (await Promise.all(chunks(ids, IDS_PER_READ).map(readRelationsTouching))).flat()
  const ends = countedEnds(ids, relations)
  const types = (await Promise.all(chunks(ends, IDS_PER_READ).map(readItemTypes))).flat()
  return countLinks(ids, relations, types)
}

export function linkCountsQuery(ids: readonly string[]) {
  const sorted = [...ids].sort()
  return { queryKey: queryKey("connections", sorted), queryFn: () => readLinkCounts(sorted) }
}

export interface BadgeFlags {
  links: boolean
  details: boolean
}

export interface SectionBadges {
  /** Link counts per id (undefined until read, or while the badge is off). */
  links: LinkCounts | undefined
  /** The details line of a row, or null when there is nothing to say (or the badge is off). */
  detailsLine: (id: string) => string | null
}

/** The details line: "created 01.02.24 (Ann) · edited 03.02.24 (Bob)". */
export function detailsText(
  creator: CreatorInfo | undefined,
  updated: UpdatedAtInfo | undefined,
  createdAt: string | null | undefined,
  fmt: (v: string) => string,
  t: (key: string, values?: Record<string, string>) => string,
): string | null {
  const parts: string[] = []
  if (createdAt) {
    let created = t("sec.common.createdOn", { date: fmt(createdAt) })
    if (creator?.name) created += ` (${creator.name})`
    parts.push(created)
  }
  if (updated && updated.version > 1 && updated.at) {
    let edited = t("sec.common.editedOn", { date: fmt(updated.at) })
    if (updated.byName) edited += ` (${updated.byName})`
    parts.push(edited)
  }
  return parts.length ? parts.join(" · ") : null
}

const SHORT: Intl.DateTimeFormatOptions = { day: "2-digit", month: "2-digit", year: "2-digit" }

export function useSectionBadges(
  ids: readonly string[],
  createdAt: ReadonlyMap<string, string>,
  flags: BadgeFlags,
  /** The shown projects, whose rows begin their second line with their dates. */
  projectIds: readonly string[] = [],
): SectionBadges {
  const { t } = useI18n()
  const { fmtDate } = useFormats()
  const links = useQuery({
    ...linkCountsQuery(ids),
    enabled: flags.links && ids.length > 0,
    placeholderData: keepPreviousData,
  })
  const creators = useQuery({ ...creatorsQuery(ids), enabled: flags.details && ids.length > 0 })
  const updated = useQuery({ ...updatedAtQuery(ids), enabled: flags.details && ids.length > 0 })
  const dates = useQuery({
    queryKey: queryKey("projectDatesFor", projectIds),
    queryFn: () => readProjectDatesMany(projectIds),
    enabled: projectIds.length > 0,
    placeholderData: keepPreviousData,
  })
  const creatorMap = creators.data
  const updatedMap = updated.data
  const datesMap = dates.data
  const detailsLine = useCallback(
    (id: string) => {
      const range = datesMap?.[id] ? rangeText(rangeOf(datesMap[id]), (d) => fmtDate(d, SHORT)) : null
      const parts = [
        range && t(range.key, range.values),
        flags.details &&
          detailsText(creatorMap?.[id], updatedMap?.[id], createdAt.get(id), (v) => fmtDate(v, SHORT), t),
      ].filter((x): x is string => !!x)
      return parts.length ? parts.join(" · ") : null
    },
    [flags.details, creatorMap, updatedMap, datesMap, createdAt, fmtDate, t],
  )
  return useMemo(
    () => ({ links: flags.links ? (links.data ?? (ids.length === 0 ? {} : undefined)) : undefined, detailsLine }),
    [flags.links, links.data, ids.length, detailsLine],
  )
}
