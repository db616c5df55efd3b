// What the section tests share: a section mounted with its query cache,
// router and empty-card strip, rows as the section reads answer them, and
// what the page shows of them.
import { QueryClient, QueryClientProvider } from "@tanstack/react-query"
import { render } from "@testing-library/react"
import type { ReactNode } from "react"
import { MemoryRouter } from "react-router"
import { EmptyStrip } from "../items/sections/EmptyStrip"
import { EmptyStripHost } from "../items/sections/EmptyStripHost"
import { answering, fake } from "./fakeBackend"

/** Procedure calls answer what the handler returns, or fail with what it throws. */
export function answer(handler: (name: string, body: Record<string, unknown>) => unknown): void {
  fake.onRpc(answering(handler))
}

export function mountSection(
  children: ReactNode,
  client = new QueryClient({ defaultOptions: { queries: { retry: false } } }),
): QueryClient {
  render(
    <QueryClientProvider client={client}>
      <MemoryRouter>
        <EmptyStripHost>
          {children}
          <EmptyStrip />
        </EmptyStripHost>
      </MemoryRouter>
    </QueryClientProvider>,
  )
  return client
}

/** A row of a section read; an item without parents is an orphan. */
export const sectionRow = (id: string, title: string | null, item_type = "note", parents: string[] = []) => ({
  id,
  title,
  item_type,
  created_at: "2024-01-01T00:00:00Z",
  my_level: "owner",
  is_orphan: parents.length === 0,
  parents: parents.map((p) => ({ id: p, type: "note_folder" })),
})

export const emptyChip = (type: string) => document.querySelector(`[data-empty-chip="${type}"]`)
export const rowTitles = () => [...document.querySelectorAll("[data-row] [data-title]")].map((e) => e.textContent)
