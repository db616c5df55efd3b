import { QueryClient, QueryClientProvider } from "@tanstack/react-query"
import { cleanup, configure, fireEvent, render, screen, waitFor, within } from "@testing-library/react"
import { MemoryRouter } from "react-router"
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest"
import { changeLanguage } from "../../i18n"
import { failure, fake, ok, resetFake } from "../../testing/fakeBackend"

vi.mock("../../data/backend", async () => ({ backend: (await import("../../testing/fakeBackend")).fake.backend }))
vi.mock("../../session/SessionProvider", () => ({
  useSession: () => ({ session: { user: { id: "u1", email: "u1@example.com" } }, loading: false, recovery: false }),
}))
// Procedures as if they had landed, or were still missing from the database.
const landed = vi.hoisted(() => new Set<string>())
const missing = vi.hoisted(() => new Set<string>())
vi.mock("../../data/pendingProcedures", async (importOriginal) => {
  const real = await importOriginal<typeof import("../../data/pendingProcedures")>()
  return {
    ...real,
    isProcedureReady: (name: string) => !missing.has(name) && (landed.has(name) || real.isProcedureReady(name)),
  }
})

import { HiddenPage } from "./HiddenPage"

configure({ asyncUtilTimeout: 10_000 })
vi.setConfig({ testTimeout: 60_000 })

const HIDDEN = [
  { id: "a", type: "note", title: "Diary", hidden_at: "2026-03-04T10:00:00Z" },
  { id: "b", type: "task", title: null, hidden_at: "2026-03-05T10:00:00Z" },
]
const OFFERS = [
  { item_id: "o1", type: "note", title: "Plans", owner_id: "u2", from_name: "Paula Partner" },
  { item_id: "o2", type: "note", title: null, owner_id: "u3", from_name: null },
]

function serve(opts: { hidden?: unknown[]; offers?: unknown[]; unhide?: "refuse" } = {}) {
  fake.state.tables.user_prefs = []
  let hidden = [...(opts.hidden ?? HIDDEN)]
  fake.onRpc((name, body) => {
    switch (name) {
      case "list_my_hidden":
        return ok(hidden)
      case "unhide":
        if (opts.unhide === "refuse") return failure("NOT_APPROVED: the account is waiting for approval", "42501")
        hidden = hidden.filter((r) => (r as { id: string }).id !== body.p_id)
        return ok()
      case "my_hidden_offers":
        return ok(opts.offers ?? [])
      default:
        return ok([])
    }
  })
}

function mount() {
  const client = new QueryClient({ defaultOptions: { queries: { retry: false } } })
  render(
    <QueryClientProvider client={client}>
      <MemoryRouter>
        <HiddenPage />
      </MemoryRouter>
    </QueryClientProvider>,
  )
}

const rowOf = (id: string) => within(document.querySelector(`[data-hidden-row="${id}"]`) as HTMLElement)

beforeEach(() => {
  resetFake()
  landed.clear()
  missing.clear()
  changeLanguage("en")
})
afterEach(cleanup)

describe("HiddenPage", () => {
  it("lists each hidden item with the day it was hidden, and restores one", async () => {
    serve()
    mount()
    await screen.findByText("Diary")
    expect(rowOf("a").getByText(/^hidden since /).textContent).toMatch(/04.*03.*26|03.*04.*26/)
    rowOf("b").getByText("(untitled)")
    fireEvent.click(rowOf("a").getByRole("button", { name: "Restore" }))
    await waitFor(() => expect(screen.queryByText("Diary")).toBeNull())
    expect(fake.callsOf("unhide")).toEqual([{ p_id: "a" }])
  })

  it("says so when nothing is hidden, and shows a refused restore", async () => {
    serve({ hidden: [] })
    mount()
    await screen.findByText("Nothing here yet.")
    cleanup()
    serve({ unhide: "refuse" })
    mount()
    await screen.findByText("Diary")
    fireEvent.click(rowOf("a").getByRole("button", { name: "Restore" }))
    await screen.findByText("NOT_APPROVED: the account is waiting for approval")
    rowOf("a").getByText("Diary")
  })

  it("has no invitations card, and asks for none, while the sharing procedures are missing", async () => {
    missing.add("my_hidden_offers").add("hide_offer")
    serve({ offers: OFFERS })
    mount()
    await screen.findByText("Diary")
    expect(screen.queryByTestId("hidden-invites")).toBeNull()
    expect(fake.callsOf("my_hidden_offers")).toEqual([])
  })

  it("lists hidden invitations once sharing exists, and shows one again", async () => {
    landed.add("my_hidden_offers").add("hide_offer")
    serve({ offers: OFFERS })
    mount()
    const card = within(await screen.findByTestId("hidden-invites"))
    card.getByText("Plans")
    card.getByText("Invitation · Paula Partner")
    card.getByText("(untitled)")
    card.getByText("Invitation · —")
    fireEvent.click(card.getAllByRole("button", { name: "Unhide" })[0])
    await waitFor(() => expect(fake.callsOf("hide_offer")).toEqual([{ p_owner: "u2", p_scope: "o1", p_hidden: false }]))
  })

  it("has no invitations card when none is hidden", async () => {
    landed.add("my_hidden_offers")
    serve({ offers: [] })
    mount()
    await screen.findByText("Diary")
    await waitFor(() => expect(fake.callsOf("my_hidden_offers")).toEqual([{}]))
    expect(screen.queryByTestId("hidden-invites")).toBeNull()
  })
})
