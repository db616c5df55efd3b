import { QueryClient, QueryClientProvider } from "@tanstack/react-query"
import { act, cleanup, configure, fireEvent, render, screen, waitFor } from "@testing-library/react"
import type { ReactNode } from "react"
import { MemoryRouter, Route, Routes, useParams } from "react-router"
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest"
import { changeLanguage } from "../../i18n"
import { DropChoiceDialog, type PendingDrop } from "./DropActionHost"
import { dropActions } from "./dropActions"
import { EmptyStrip } from "./EmptyStrip"
import { EmptyStripHost } from "./EmptyStripHost"
import type { SectionProps } from "./sectionProps"
import { SectionView } from "./SectionView"
import { ShowAllScope } from "./ShowAllScope"

// Whole trees of the component set render slowly on a busy machine.
configure({ asyncUtilTimeout: 10_000 })
vi.setConfig({ testTimeout: 60_000 })

type Handler = (name: string, body: Record<string, unknown>) => unknown
const fake = vi.hoisted(() => {
  const handler: Handler = () => []
  return { handler, calls: [] as string[] }
})

vi.mock("../../data/backend", () => ({
  backend: {
    rpc: async (name: string, body: Record<string, unknown>) => {
      fake.calls.push(name)
      try {
        return { data: await fake.handler(name, body), error: null }
      } catch (e) {
        return { data: null, error: e }
      }
    },
    auth: { onAuthStateChange: () => ({ data: { subscription: { unsubscribe: () => undefined } } }) },
  },
}))

function answer(h: Handler) {
  fake.handler = h
}

function mount(children: ReactNode, client = new QueryClient({ defaultOptions: { queries: { retry: false } } })) {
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

const NotesPanel = (p: SectionProps) => <SectionView type="note" {...p} />
const MailPanel = (p: SectionProps) => <SectionView type="mail" {...p} />

const row = (id: string, title: string | null, item_type = "note", parents: string[] = []) => ({
  id,
  title,
  item_type,
  created_at: "2024-01-01T00:00:00Z",
  my_level: "owner",
  is_orphan: parents.length === 0,
  parents: parents.map((p) => ({ id: p, type: "note_folder" })),
})

const chip = (type: string) => document.querySelector(`[data-empty-chip="${type}"]`)
const rowTitles = () => [...document.querySelectorAll("[data-row] [data-title]")].map((e) => e.textContent)

beforeEach(() => {
  changeLanguage("en")
  fake.calls.length = 0
  answer(() => [])
})
afterEach(() => cleanup())

describe("empty cards", () => {
  it("become chips carrying their add buttons; mail carries only its folder button", async () => {
    mount(
      <>
        <NotesPanel home order={0} />
        <MailPanel home order={1} />
      </>,
    )
    await waitFor(() => expect(chip("mail")).not.toBeNull())
    await waitFor(() => expect(chip("note")).not.toBeNull())
    const labels = (type: string) => [...chip(type)!.querySelectorAll("[aria-label]")].map((b) => b.getAttribute("aria-label"))
    expect(labels("note")).toEqual(["New note", "New note folder"])
    expect(labels("mail")).toEqual(["New mail folder"])
    // chips follow the order of the cards
    expect([...document.querySelectorAll("[data-empty-chip]")].map((c) => c.getAttribute("data-empty-chip"))).toEqual(["note", "mail"])
    // a click anywhere on the chip presses its first button
    fireEvent.click(chip("note")!)
    await screen.findByRole("dialog", { name: "New note" })
  })

  it("a failed read keeps the spinner and makes no chip", async () => {
    answer((name) => {
      if (name === "list_my_notes") throw { message: "boom" }
      return []
    })
    mount(<NotesPanel home />)
    await waitFor(() => expect(fake.calls).toContain("list_my_notes"))
    await act(() => new Promise((r) => setTimeout(r, 50)))
    expect(chip("note")).toBeNull()
    expect(document.querySelector('[data-section="note"] [role="progressbar"]')).not.toBeNull()
  })

  it("a section with rows is a card, not a chip", async () => {
    answer((name) => (name === "list_my_notes" ? [row("n1", "Plan")] : []))
    mount(<NotesPanel home />)
    await waitFor(() => expect(rowTitles()).toEqual(["Plan"]))
    expect(chip("note")).toBeNull()
  })
})

describe("search", () => {
  const rows = [row("f1", "Trips", "note_folder"), row("n1", "Rome", "note", ["f1"]), row("n2", "Shopping")]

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

describe("rows", () => {
  const rows = [row("f1", "Trips", "note_folder"), row("n1", "Rome", "note", ["f1"]), row("n2", "Shopping")]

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
    mount(<NotesPanel pick={pick} exclude={new Set(["n2"])} />)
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

describe("host panels", () => {
  const host = { id: "h1", type: "project", name: "Big" }

  it("read nothing while the host holds nothing of their type, until hidden items are asked for", async () => {
    answer((name) => (name === "section_counts_for_host" ? [{ type: "list", cnt: "2" }] : []))
    mount(<NotesPanel host={host} />)
    await waitFor(() => expect(fake.calls).toContain("section_counts_for_host"))
    await act(() => new Promise((r) => setTimeout(r, 50)))
    expect(fake.calls).not.toContain("list_my_notes")
    cleanup()
    fake.calls.length = 0
    mount(
      <ShowAllScope on>
        <NotesPanel host={host} />
      </ShowAllScope>,
    )
    await waitFor(() => expect(fake.calls).toContain("list_my_notes"))
  })

  it("with descendants off show only what is linked to the host itself", async () => {
    answer((name) => {
      if (name === "section_counts_for_host") return [{ type: "note_folder", cnt: 1 }]
      if (name === "list_my_notes")
        return [
          { ...row("f1", "Folder", "note_folder"), rel_kind: "belongs_to", rel_dir: "out" },
          row("n1", "Inside", "note", ["f1"]),
        ]
      return []
    })
    mount(<NotesPanel host={host} />)
    await waitFor(() => expect(rowTitles()).toEqual(["Folder", "Inside"]))
    fireEvent.click(screen.getByLabelText("More"))
    fireEvent.click(await screen.findByRole("menuitemcheckbox", { name: "Descendants" }))
    await waitFor(() => expect(rowTitles()).toEqual(["Folder"]))
  })
})

describe("the drop dialog", () => {
  const note = { id: "n1", type: "note", title: "Rome" }
  const folder = { id: "f1", type: "note_folder", title: "" }
  const pending: PendingDrop = { source: note, target: folder, actions: dropActions(note, folder) }

  function dialog(runStep: (s: unknown) => Promise<void>) {
    const onClose = vi.fn()
    const client = new QueryClient()
    const invalidate = vi.spyOn(client, "invalidateQueries")
    render(
      <QueryClientProvider client={client}>
        <DropChoiceDialog pending={pending} onClose={onClose} runStep={runStep} />
      </QueryClientProvider>,
    )
    return { onClose, invalidate }
  }

  it("names the pair, runs the chosen action, refreshes everything and says so", async () => {
    const run = vi.fn(async () => undefined)
    const { onClose, invalidate } = dialog(run)
    fireEvent.click(screen.getByRole("button", { name: "Put «Rome» into folder «(untitled)»" }))
    await screen.findByText("Done")
    expect(run).toHaveBeenCalledWith({ rpc: "add_belongs_to", params: { p_item: "n1", p_container: "f1" } })
    expect(invalidate).toHaveBeenCalledWith()
    expect(onClose).toHaveBeenCalled()
  })

  it("a failure is told with the backend's message and refreshes nothing; no closing while it runs", async () => {
    let fail: (e: unknown) => void = () => undefined
    const { onClose, invalidate } = dialog(() => new Promise((_, reject) => (fail = reject)))
    fireEvent.click(screen.getByRole("button", { name: /Put «Rome»/ }))
    await waitFor(() => expect(screen.getByRole("button", { name: "Cancel" })).toHaveProperty("disabled", true))
    fireEvent.click(screen.getByRole("button", { name: "Cancel" }))
    expect(onClose).not.toHaveBeenCalled()
    await act(async () => fail({ message: "FORBIDDEN: not yours" }))
    await screen.findByText("Failed: FORBIDDEN: not yours")
    expect(invalidate).not.toHaveBeenCalled()
    expect(onClose).toHaveBeenCalled()
  })
})
