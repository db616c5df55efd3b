import { QueryClient, QueryClientProvider } from "@tanstack/react-query"
import { act, cleanup, configure, fireEvent, render, screen, waitFor, within } from "@testing-library/react"
import { MemoryRouter, Route, Routes } from "react-router"
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest"
import { changeLanguage } from "../../i18n"
import { failure, fake, ok, resetFake, type Answer } from "../../testing/fakeBackend"
import { HeaderProvider, useCurrentHeader } from "../../shell/HeaderProvider"

vi.mock("../../data/backend", async () => ({ backend: (await import("../../testing/fakeBackend")).fake.backend }))
// Procedures that have landed in the database, beyond those the client counts as ready.
const landed = vi.hoisted(() => new Set<string>())
// and ones taken away again, to see what the page does without them.
const missing = vi.hoisted(() => new Set<string>())
vi.mock("../../data/pendingProcedures", async (importOriginal) => {
  const real = await importOriginal<typeof import("../../data/pendingProcedures")>()
  return {
    ...real,
    isProcedureReady: (name: string) => !missing.has(name) && (landed.has(name) || real.isProcedureReady(name)),
  }
})
vi.mock("../../session/SessionProvider", () => ({
  useSession: () => ({ session: { user: { id: "u1", email: "u1@example.com" } }, loading: false, recovery: false }),
}))

import { ItemPage } from "./ItemPage"

configure({ asyncUtilTimeout: 10_000 })
vi.setConfig({ testTimeout: 60_000 })

const ID = "11111111-1111-4111-8111-111111111111"

interface Server {
  item: Record<string, unknown> | null
  counts?: () => Answer | Promise<Answer>
  chat?: Record<string, unknown>
}

function serve(server: Server) {
  fake.state.tables.user_prefs = []
  fake.onRpc((name) => {
    switch (name) {
      case "get_item":
        return ok(server.item ? [server.item] : [])
      case "section_counts_for_host":
        return server.counts ? server.counts() : ok([])
      case "get_chat":
        return ok(server.chat ? [server.chat] : [])
      case "my_levels":
        return ok([{ item_id: ID, level: "owner" }])
      default:
        // seen marks, hidden set, mentions, polled sets and the panels' reads: nothing to tell
        return ok([])
    }
  })
}

let header: ReturnType<typeof useCurrentHeader> = null
function HeaderProbe() {
  header = useCurrentHeader()
  return null
}

function mount(path = `/item/${ID}`) {
  const client = new QueryClient({ defaultOptions: { queries: { retry: false } } })
  render(
    <QueryClientProvider client={client}>
      <HeaderProvider>
        <HeaderProbe />
        <MemoryRouter initialEntries={[path]}>
          <Routes>
            <Route path="/item/:id" element={<ItemPage />} />
          </Routes>
        </MemoryRouter>
      </HeaderProvider>
    </QueryClientProvider>,
  )
  return client
}

const crumbLabels = () => header?.crumbs.map((c) => c.label)
const item = (type: string, title: string | null, version = 1) => ({
  id: ID,
  type,
  title,
  body: null,
  version,
  created_at: "2026-01-01T00:00:00Z",
})

beforeEach(() => {
  landed.clear()
  missing.clear()
  resetFake()
  changeLanguage("en")
  header = null
})
afterEach(cleanup)

describe("ItemPage", () => {
  it("an item that does not exist or is out of reach: the notice, bare crumbs, no panels", async () => {
    serve({ item: null })
    mount()
    await screen.findByText("Object not found or unavailable.")
    expect(screen.queryByTestId("item-panels")).toBeNull()
    expect(crumbLabels()).toEqual(["kelvoria"])
  })

  it("an address that cannot name an item: the notice without asking the database anything", async () => {
    serve({ item: null })
    mount("/item/abc")
    await screen.findByText("Object not found or unavailable.")
    expect(crumbLabels()).toEqual(["kelvoria"])
    expect(fake.names()).toEqual([])
  })

  it("a failed read shows its message in place of the page", async () => {
    fake.onRpc((name) => (name === "get_item" ? failure("NOT_APPROVED: account not approved") : ok([])))
    mount()
    await screen.findByText("NOT_APPROVED: account not approved")
  })

  it("a tag has no editor; the bar offers rename and hide", async () => {
    serve({ item: item("tag", "urgent") })
    mount()
    await waitFor(() => expect(crumbLabels()).toEqual(["kelvoria", "urgent"]))
    expect(screen.queryByTestId("title-editor")).toBeNull()
    expect(header?.onHide).toBeTypeOf("function")
    act(() => header!.onEdit!())
    const dialog = within(await screen.findByTestId("title-dialog"))
    const save = dialog.getByRole<HTMLButtonElement>("button", { name: "Save" })
    const field = dialog.getByRole("textbox", { name: "Title" })
    // the same text, or spaces only, cannot be saved
    expect(save.disabled).toBe(true)
    fireEvent.change(field, { target: { value: "   " } })
    expect(save.disabled).toBe(true)
    fireEvent.change(field, { target: { value: "later" } })
    expect(save.disabled).toBe(false)
  })

  it("a folder of another section: its crumb is its name only, typing renames the crumb at once", async () => {
    serve({ item: item("note_folder", "Trips") })
    mount()
    await waitFor(() => expect(crumbLabels()).toEqual(["kelvoria", "Trips"]))
    expect(header?.onHide).toBeUndefined()
    // The editor is its own chunk: it comes a moment after the crumbs.
    fireEvent.click(within(await screen.findByTestId("title-editor")).getByRole("button", { name: "Edit" }))
    fireEvent.change(screen.getByRole("textbox", { name: "Title" }), { target: { value: "Trips 2026" } })
    await waitFor(() => expect(crumbLabels()).toEqual(["kelvoria", "Trips 2026"]))
    fireEvent.click(screen.getByRole("button", { name: "Discard changes" }))
    await waitFor(() => expect(crumbLabels()).toEqual(["kelvoria", "Trips"]))
  })

  it("the panels wait for the host counts", async () => {
    let answer!: (a: Answer) => void
    const counts = new Promise<Answer>((r) => (answer = r))
    serve({ item: item("project", "Garden"), counts: () => counts })
    mount()
    await waitFor(() => expect(crumbLabels()).toEqual(["kelvoria", "Projects", "Garden"]))
    expect(screen.queryByTestId("item-panels")).toBeNull()
    answer(ok([{ type: "note", cnt: "0" }]))
    await screen.findByTestId("item-panels")
  })

  it("marks the item seen on opening and again when its version moves on", async () => {
    const state = { version: 1 }
    serve({ item: item("space", "Home") })
    fake.onRpc((name) => {
      if (name === "get_item") return ok([item("space", "Home", state.version)])
      return ok([])
    })
    const client = mount()
    await waitFor(() => expect(fake.callsOf("mark_item_seen")).toEqual([{ p_item: ID }]))
    await screen.findByTestId("title-editor")
    // reading the same version again marks nothing
    await act(() => client.invalidateQueries({ queryKey: ["item", ID] }))
    expect(fake.callsOf("mark_item_seen")).toHaveLength(1)
    state.version = 2
    await act(() => client.invalidateQueries({ queryKey: ["item", ID] }))
    await waitFor(() => expect(fake.callsOf("mark_item_seen")).toHaveLength(2))
  })

  it("a direct chat is named after the other person and counts as read", async () => {
    for (const name of ["get_chat", "mark_chat_read"]) landed.add(name)
    serve({
      item: item("chat", null),
      chat: { kind: "direct", title: null, other_name: "Bob", other_accepted: false },
    })
    mount()
    await waitFor(() => expect(crumbLabels()).toEqual(["kelvoria", "Chats", "Bob"]))
    await waitFor(() => expect(fake.callsOf("mark_chat_read")).toEqual([{ p_chat: ID }]))
  })

  it("reads nothing the database lacks: no chat, no mark as read; the mentions, which it has", async () => {
    for (const name of ["get_chat", "mark_chat_read"]) missing.add(name)
    serve({
      item: item("chat", "Team"),
      chat: { kind: "direct", title: null, other_name: "Bob", other_accepted: false },
    })
    mount()
    await waitFor(() => expect(crumbLabels()?.slice(0, 2)).toEqual(["kelvoria", "Chats"]))
    await waitFor(() => expect(fake.callsOf("mark_item_seen")).toHaveLength(1))
    expect([fake.callsOf("get_chat"), fake.callsOf("mark_chat_read")]).toEqual([[], []])
    await waitFor(() => expect(fake.callsOf("mentions_of")).toEqual([{ p_item: ID }]))
  })
})
