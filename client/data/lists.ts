// List entries: read with the list's version, stored whole under the version check.
import { callRpcValue, firstRow } from "./rpc"

/** One entry of a list as stored. */
export interface ListRow {
  id: string
  text: string
  done: boolean
  /** 1 low, 2 normal, 3 high; absent counts as normal. */
  priority?: 1 | 2 | 3
}

export interface ListData {
  rows: ListRow[]
  version: number
}

/**
 * An entry as read: entries stored before priorities carry `important`
 * instead, which becomes priority 3 and is never written again.
 */
export function readListRow(raw: unknown, index: number): ListRow | null {
  if (typeof raw !== "object" || raw === null) return null
  const r = raw as Record<string, unknown>
  const id = typeof r.id === "string" && r.id !== "" ? r.id : `r${index + 1}`
  const text = typeof r.text === "string" ? r.text : ""
  const row: ListRow = { id, text, done: r.done === true }
  const p = r.priority
  if (p === 1 || p === 2 || p === 3) row.priority = p
  else if (r.important === true) row.priority = 3
  return row
}

export async function getList(id: string): Promise<ListData> {
  const row = firstRow<{ rows: unknown; version: number | null }>(await callRpcValue("get_list", { p_id: id }))
  const raw = Array.isArray(row?.rows) ? (row.rows as unknown[]) : []
  const rows: ListRow[] = []
  raw.forEach((r, i) => {
    const e = readListRow(r, i)
    if (e) rows.push(e)
  })
  return { rows, version: row?.version ?? 0 }
}

/** Stores the entries; answers the new version. */
export async function setList(id: string, expectedVersion: number, rows: readonly ListRow[]): Promise<number> {
  return callRpcValue<"set_list", number>("set_list", {
    p_id: id,
    p_expected_version: expectedVersion,
    p_rows: rows,
  })
}
