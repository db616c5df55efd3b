// Full-text search over every item the user can see.
import { callRpcValue, rowsOf } from "./rpc"

export interface SearchHit {
  id: string
  title: string | null
  type: string
}

export const SEARCH_LIMIT = 50

/** Hits in the backend's order, best first; a blank query asks nothing. */
export async function searchText(query: string, limit = SEARCH_LIMIT): Promise<SearchHit[]> {
  const q = query.trim()
  if (q === "") return []
  const rows = rowsOf<{ item_id: string; title: string | null; item_type: string }>(
    await callRpcValue("search_text", { p_query: q, p_limit: limit }),
  )
  return rows.map((r) => ({ id: r.item_id, title: r.title, type: r.item_type }))
}
