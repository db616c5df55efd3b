// A new list with its first entries: the list is made, then its entries
// stored against the version every new item starts at.
import { createItem } from "../../data/items"
import { setList, type ListRow } from "../../data/lists"
import { rowsToSave } from "./listRows"

/** The longest entry the dialog takes. */
export const ENTRY_MAX = 500

/**
 * Makes the list, or takes the one an earlier try made (`made`), so that a
 * retry after failed entries does not make a second list; entries go in only
 * when one has text. Answers the list's id.
 */
export async function createListWithRows(
  title: string,
  rows: readonly ListRow[],
  made: { id: string | null },
): Promise<string> {
  const id = made.id ?? (made.id = await createItem("list", title))
  const entries = rowsToSave(rows)
  if (entries.length > 0) await setList(id, 1, entries)
  return id
}

export function insertAfter<T>(rows: readonly T[], index: number, row: T): T[] {
  return [...rows.slice(0, index + 1), row, ...rows.slice(index + 1)]
}

export function removeAt<T>(rows: readonly T[], index: number): T[] {
  return rows.filter((_, i) => i !== index)
}
