// What the quick-open palette offers besides items: the sections and pages,
// matched by their names in the user's language.

export interface PageEntry {
  route: string
  label: string
}

/** Pages whose name holds the query (any letter case); all of them for an empty query. Those starting with it come first. */
export function matchPages(pages: readonly PageEntry[], query: string, max: number): PageEntry[] {
  const q = query.trim().toLocaleLowerCase()
  if (q === "") return pages.slice(0, max)
  const starts: PageEntry[] = []
  const inside: PageEntry[] = []
  for (const p of pages) {
    const name = p.label.toLocaleLowerCase()
    if (name.startsWith(q)) starts.push(p)
    else if (name.includes(q)) inside.push(p)
  }
  return [...starts, ...inside].slice(0, max)
}

/** The next selected row for an arrow key, wrapping at both ends; -1 when there are none. */
export function stepSelection(current: number, count: number, step: -1 | 1): number {
  if (count === 0) return -1
  if (current < 0) return step === 1 ? 0 : count - 1
  return (current + step + count) % count
}
