import { QueryClient, QueryClientProvider } from "@tanstack/react-query"
import { cleanup, configure, fireEvent, render, screen, waitFor } from "@testing-library/react"
import { MemoryRouter, Route, Routes, useParams } from "react-router"
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest"
import { changeLanguage } from "../../i18n"
import { resetFake } from "../../testing/fakeBackend"
import { answer, mountSection, rowTitles, sectionRow } from "../../testing/sectionFixtures"
import type { SectionProps } from "./sectionProps"
import { SectionView } from "./SectionView"

// The tree is drawn by a section here, as on the pages.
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

describe("rows", () => {
  const rows = [
    sectionRow("f1", "Trips", "note_folder"),
    sectionRow("n1", "Rome", "note", ["f1"]),
    sectionRow("n2", "Shopping"),
  ]

  function ItemPageStandIn() {
    return <div data-testid="item-page">{useParams().id}</div>
  }

  it("a click or Enter opens the item page, folders included", async () => {
    answer((name) => (name === "list_my_notes" ? rows : []))
    render(
      <QueryClientProvider client={new QueryClient({ defaultOptions: { queries: { retry: false } } })}>
        <MemoryRouter>
          <Routes>
            <Route path="/" element={<NotesPanel />} />
            <Route path="/item/:id" element={<ItemPageStandIn />} />
          </Routes>
        </MemoryRouter>
      </QueryClientProvider>,
    )
    await waitFor(() => expect(rowTitles()).toEqual(["Trips", "Shopping"]))
    fireEvent.keyDown(document.querySelector('[data-row="f1"]')!, { key: "Enter" })
    expect((await screen.findByTestId("item-page")).textContent).toBe("f1")
  })

  it("in picker mode a row is picked, and an excluded one is marked and not picked", async () => {
    answer((name) => (name === "list_my_notes" ? rows : []))
    const pick = vi.fn()
    mountSection(<NotesPanel pick={pick} exclude={new Set(["n2"])} />)
    await waitFor(() => expect(rowTitles()).toEqual(["Trips", "Shopping"]))
    fireEvent.click(document.querySelector('[data-row="n2"]')!)
    expect(pick).not.toHaveBeenCalled()
    expect(document.querySelector('[data-row="n2"] [data-second-line]')?.textContent).toBe("already added")
    expect(document.querySelector('[data-row="n2"]')?.hasAttribute("data-dim")).toBe(true)
    // an excluded-free folder is picked like any row; its arrow opens it
    fireEvent.click(screen.getByRole("button", { name: "note folder" }))
    await waitFor(() => expect(rowTitles()).toEqual(["Trips", "Rome", "Shopping"]))
    fireEvent.click(document.querySelector('[data-row="n1"]')!)
    expect(pick).toHaveBeenCalledWith("n1", "note")
    // pickers offer no create buttons and no dragging
    expect(document.querySelector("[data-add]")).toBeNull()
    expect(document.querySelector("[data-drag-handle]")).toBeNull()
  })
})
