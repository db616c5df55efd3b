import { QueryClient, QueryClientProvider } from "@tanstack/react-query"
import { cleanup, configure, fireEvent, render, screen, waitFor } from "@testing-library/react"
import { MemoryRouter, Route, Routes, useParams } from "react-router"
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest"
import { changeLanguage } from "../../i18n"
import { failure, fake, ok, resetFake } from "../../testing/fakeBackend"

vi.mock("../../data/backend", async () => ({ backend: (await import("../../testing/fakeBackend")).fake.backend }))
vi.mock("../../session/SessionProvider", () => ({
  useSession: () => ({ session: { user: { id: "u1", email: "u1@example.com" } }, loading: false, recovery: false }),
}))

import { JournalPage } from "./JournalPage"

configure({ asyncUtilTimeout: 10_000 })
vi.setConfig({ testTimeout: 60_000 })

const entry = (id: number, opcode: string, title: string | null, actor: string | null, item = `i${id}`) => ({
  id,
  item_id: item,
  item_type: "note",
  item_title: title,
  opcode,
  actor_email: actor,
  created_at: "2026-03-04T10:00:00Z",
})

function serve(answer: () => ReturnType<typeof ok>) {
  fake.state.tables.user_prefs = []
  fake.onRpc((name) => (name === "activity_feed" ? answer() : ok([])))
}

function ItemProbe() {
  return <p>item page {useParams().id}</p>
}

function mount() {
  const client = new QueryClient({ defaultOptions: { queries: { retry: false } } })
  render(
    <QueryClientProvider client={client}>
      <MemoryRouter initialEntries={["/journal"]}>
        <Routes>
          <Route path="/journal" element={<JournalPage />} />
          <Route path="/item/:id" element={<ItemProbe />} />
        </Routes>
      </MemoryRouter>
    </QueryClientProvider>,
  )
}

const texts = () => [...document.querySelectorAll("[data-journal-text]")].map((e) => e.textContent)

beforeEach(() => {
  resetFake()
  changeLanguage("en")
})
afterEach(cleanup)

describe("JournalPage", () => {
  it("shows each entry in the order given: the action's text, the title, who and when", async () => {
    serve(() =>
      ok([
        entry(3, "message.posted", "Trip", "rita@example.com"),
        entry(2, "item.updated", null, null),
        entry(1, "something.new", "Trip", "olga@example.com"),
      ]),
    )
    mount()
    await screen.findByText("posted a message in «Trip»")
    expect(texts()).toEqual(["posted a message in «Trip»", "updated «(untitled)»", "something.new «Trip»"])
    expect(screen.getByText(/^rita@example\.com · /)).toBeTruthy()
    expect(screen.getByText(/^system · /)).toBeTruthy()
    expect(fake.callsOf("activity_feed")).toEqual([{ p_limit: 100 }])
  })

  it("opens the item of an entry", async () => {
    serve(() => ok([entry(1, "item.created", "Trip", "olga@example.com", "abc")]))
    mount()
    fireEvent.click(await screen.findByText("created «Trip»"))
    await screen.findByText("item page abc")
  })

  it.each([
    ["no activity", () => ok([]), "No activity yet."],
    [
      "a failed read",
      () => failure("NOT_APPROVED: the account is waiting for approval", "42501"),
      "NOT_APPROVED: the account is waiting for approval",
    ],
  ])("says so on %s", async (_, answer, text) => {
    serve(answer)
    mount()
    await screen.findByText(text)
    await waitFor(() => expect(fake.callsOf("activity_feed").length).toBe(1))
  })
})
