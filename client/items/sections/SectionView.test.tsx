import { QueryClient, QueryClientProvider } from "@tanstack/react-query"
import { act, cleanup, configure, fireEvent, render, screen, waitFor } from "@testing-library/react"
import { MemoryRouter } from "react-router"
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest"
import { changeLanguage } from "../../i18n"
import { fake, resetFake } from "../../testing/fakeBackend"
import { answer, mountSection, rowTitles, sectionRow } from "../../testing/sectionFixtures"
import type { SectionProps } from "./sectionProps"
import { SectionView } from "./SectionView"
import { ShowAllScope } from "./ShowAllScope"

// Whole trees of the component set render slowly on a busy machine.
configure({ asyncUtilTimeout: 10_000 })
vi.setConfig({ testTimeout: 60_000 })

vi.mock("../../data/backend", async () => ({ backend: (await import("../../testing/fakeBackend")).fake.backend }))

beforeEach(() => {
  changeLanguage("en")
  resetFake()
  answer(() => [])
})
afterEach(() => cleanup())

const NotesPanel = (p: SectionProps) => <SectionView type="note" {...p} />

describe("search", () => {
  const rows = [
    sectionRow("f1", "Trips", "note_folder"),
    sectionRow("n1", "Rome", "note", ["f1"]),
    sectionRow("n2", "Shopping"),
  ]

  it("the page's text filters the card; the card's own text wins until it is blank again", async () => {
    answer((name) => (name === "list_my_notes" ? rows : []))
    const { rerender } = (() => {
      const client = new QueryClient({ defaultOptions: { queries: { retry: false } } })
      const tree = (filter: string) => (
        <QueryClientProvider client={client}>
          <MemoryRouter>
            <NotesPanel home filter={filter} />
          </MemoryRouter>
        </QueryClientProvider>
      )
      const r = render(tree(""))
      return { rerender: (f: string) => r.rerender(tree(f)) }
    })()
    await waitFor(() => expect(rowTitles()).toEqual(["Trips", "Shopping"]))
    rerender("o")
    // flat: the folder's note shows without the folder being opened
    await waitFor(() => expect(rowTitles()).toEqual(["Rome", "Shopping"]))
    const own = screen.getByLabelText("Search…")
    fireEvent.change(own, { target: { value: "TRIP" } })
    await waitFor(() => expect(rowTitles()).toEqual(["Trips"]))
    fireEvent.change(own, { target: { value: "   " } })
    await waitFor(() => expect(rowTitles()).toEqual(["Rome", "Shopping"]))
    rerender("nothing like it")
    await screen.findByText("nothing found")
  })
})

describe("host panels", () => {
  const host = { id: "h1", type: "project", name: "Big" }

  it("read nothing while the host holds nothing of their type, until hidden items are asked for", async () => {
    answer((name) => (name === "section_counts_for_host" ? [{ type: "list", cnt: "2" }] : []))
    mountSection(<NotesPanel host={host} />)
    await waitFor(() => expect(fake.names()).toContain("section_counts_for_host"))
    await act(() => new Promise((r) => setTimeout(r, 50)))
    expect(fake.names()).not.toContain("list_my_notes")
    cleanup()
    resetFake()
    mountSection(
      <ShowAllScope on>
        <NotesPanel host={host} />
      </ShowAllScope>,
    )
    await waitFor(() => expect(fake.names()).toContain("list_my_notes"))
  })

  it("with descendants off show only what is linked to the host itself", async () => {
    answer((name) => {
      if (name === "section_counts_for_host") return [{ type: "note_folder", cnt: 1 }]
      if (name === "list_my_notes")
        return [
          { ...sectionRow("f1", "Folder", "note_folder"), rel_kind: "belongs_to", rel_dir: "out" },
          sectionRow("n1", "Inside", "note", ["f1"]),
        ]
      return []
    })
    mountSection(<NotesPanel host={host} />)
    await waitFor(() => expect(rowTitles()).toEqual(["Folder", "Inside"]))
    fireEvent.click(screen.getByLabelText("More"))
    fireEvent.click(await screen.findByRole("menuitemcheckbox", { name: "Descendants" }))
    await waitFor(() => expect(rowTitles()).toEqual(["Folder"]))
  })
})
