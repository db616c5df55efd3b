import { QueryClient, QueryClientProvider } from "@tanstack/react-query"
import { cleanup, render, waitFor } from "@testing-library/react"
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest"

const sets = vi.hoisted(() => ({
  important: [] as string[],
  changed: [] as string[],
  commented: [] as string[],
}))

vi.mock("../../data/backend", async () => ({ backend: (await import("../../testing/fakeBackend")).fake.backend }))
vi.mock("../../session/SessionProvider", () => ({ useSession: () => ({ session: { user: { id: "u1" } } }) }))
vi.mock("../journal/activitySets", () => ({
  useChangedItems: () => ({ set: new Set(sets.changed), counts: {}, showChanged: true }),
  useCommentedItems: () => ({ set: new Set(sets.commented), counts: {} }),
}))

import { answering, fake, resetFake } from "../../testing/fakeBackend"
import { ChangeMarkers } from "./ChangeMarkers"

beforeEach(() => {
  resetFake()
  fake.onRpc(
    answering((name) => (name === "important_items" ? sets.important.map((id) => ({ id, item_type: "note" })) : [])),
  )
})
afterEach(cleanup)

function markersOf(id: string | null) {
  const client = new QueryClient({ defaultOptions: { queries: { retry: false } } })
  const { container } = render(
    <QueryClientProvider client={client}>
      <span data-testid="row">
        <ChangeMarkers id={id} />
      </span>
    </QueryClientProvider>,
  )
  return () => [...container.querySelectorAll("[data-marker]")].map((e) => e.getAttribute("data-marker")).join(" ")
}

describe("ChangeMarkers", () => {
  const cases: [string, string[], string[], string[], string][] = [
    ["in no set: nothing", [], [], [], ""],
    ["important, changed and commented: red, amber, blue", ["a"], ["a"], ["a"], "important changed commented"],
    ["changed and commented", [], ["a"], ["a"], "changed commented"],
    ["only important", ["a"], [], [], "important"],
    ["another item's markers are not this one's", ["b"], ["b"], ["b"], ""],
  ]
  it.each(cases)("%s", async (_, important, changed, commented, want) => {
    Object.assign(sets, { important, changed, commented })
    const read = markersOf("a")
    await waitFor(() => expect(read()).toBe(want))
  })

  it("draws nothing without an id", async () => {
    Object.assign(sets, { important: ["a"], changed: ["a"], commented: ["a"] })
    const read = markersOf(null)
    await new Promise((r) => setTimeout(r, 50))
    expect(read()).toBe("")
  })
})
