// Cached reads of the item records, for useQuery.
import { queryOptions } from "@tanstack/react-query"
import { getItem, itemCreators, listMyUpdatedAt, myLevels } from "./items"
import { freshness, queryKey } from "./queryKeys"

export function itemQuery(id: string) {
  return queryOptions({ queryKey: queryKey("item", id), queryFn: () => getItem(id) })
}

export function levelsQuery(ids: readonly string[]) {
  return queryOptions({ queryKey: queryKey("mylevels", ids), queryFn: () => myLevels(ids) })
}

/** The level of one item, read when its level icon is hovered. */
export function levelQuery(id: string) {
  return queryOptions({
    queryKey: queryKey("mylevel", id),
    queryFn: async () => (await myLevels([id]))[id] ?? null,
  })
}

export function creatorsQuery(ids: readonly string[]) {
  return queryOptions({ queryKey: queryKey("creators", ids), queryFn: () => itemCreators(ids) })
}

/** The creator line of the item page. */
export function itemCreatorQuery(id: string) {
  return queryOptions({
    queryKey: queryKey("itemCreators", [id]),
    queryFn: async () => (await itemCreators([id]))[id] ?? null,
  })
}

export function updatedAtQuery(ids: readonly string[]) {
  return queryOptions({
    queryKey: queryKey("updatedAt", ids),
    queryFn: () => listMyUpdatedAt(ids),
    ...freshness("updatedAt"),
  })
}
