import { QueryClient, QueryClientProvider } from "@tanstack/react-query"
import { cleanup, fireEvent, render, screen, waitFor } from "@testing-library/react"
import type { ReactNode } from "react"
import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from "vitest"
import { changeLanguage } from "../../i18n"
import { fake, ok, resetFake } from "../../testing/fakeBackend"
import type { NeighbourLink } from "./neighbourhood"
import { LevelBadge, LinksBadge } from "./RowBadges"
import type { LinkCounts } from "./treeView"

vi.mock("../../data/backend", async () => ({ backend: (await import("../../testing/fakeBackend")).fake.backend }))
// The neighbourhood's own reads are tested with it; here it answers what the test gives.
const around = vi.hoisted(() => ({ links: [] as NeighbourLink[] }))
vi.mock("./neighbourhood", async (importActual) => ({
  ...(await importActual<typeof import("./neighbourhood")>()),
  neighbourhoodQuery: (id: string) => ({ queryKey: ["neighborhood", id], queryFn: async () => around.links }),
}))

beforeAll(() => changeLanguage("en"))
beforeEach(() => resetFake())
afterEach(cleanup)

function mount(children: ReactNode) {
  const client = new QueryClient({ defaultOptions: { queries: { retry: false } } })
  render(<QueryClientProvider client={client}>{children}</QueryClientProvider>)
}

describe("LevelBadge", () => {
  it("a known level shows its icon without reading anything", () => {
    mount(<LevelBadge id="i1" level="reader" />)
    expect(document.querySelector("svg title")?.textContent).toBe("Access level: reader")
    expect(fake.names()).toEqual([])
  })

  it("an unknown level is read only when hovered, and then named", async () => {
    fake.onRpc((name) => (name === "my_levels" ? ok([{ item_id: "i1", level: "editor" }]) : ok([])))
    mount(<LevelBadge id="i1" level={null} />)
    const icon = document.querySelector("[data-level-unknown]")!
    expect(fake.names()).toEqual([])
    fireEvent.mouseEnter(icon)
    expect(await screen.findByRole("tooltip")).toHaveProperty("textContent", "Access level: editor")
    expect(fake.callsOf("my_levels")).toEqual([{ p_ids: ["i1"] }])
  })
})

describe("LinksBadge", () => {
  it.each<{ name: string; counts: LinkCounts | undefined; shown: string | null }>([
    { name: "links counted over all types", counts: { r1: { note: 2, task: 1 } }, shown: "3" },
    { name: "no links", counts: { other: { note: 1 } }, shown: null },
    { name: "counts not read yet", counts: undefined, shown: null },
  ])("$name", ({ counts, shown }) => {
    mount(<LinksBadge id="r1" counts={counts} />)
    const badge = document.querySelector("[data-links]")!
    expect(badge.hasAttribute("data-count")).toBe(shown !== null)
    expect(badge.querySelector(".kv-second")?.textContent ?? null).toBe(shown)
  })

  it("hovering shows the linked items per type, or that none is visible", async () => {
    around.links = []
    mount(<LinksBadge id="r1" counts={{}} />)
    fireEvent.mouseEnter(document.querySelector("[data-links]")!)
    await waitFor(() =>
      expect(document.querySelector("[data-neighbourhood]")?.textContent).toBe("no visible connections"),
    )
    fireEvent.mouseLeave(document.querySelector("[data-links]")!)
    expect(document.querySelector("[data-neighbourhood]")).toBeNull()
    cleanup()

    const item = (id: string, type: string) => ({ id, type, title: id })
    around.links = [
      { kind: "belongs_to", dir: "out", item: item("p1", "project") },
      { kind: "belongs_to", dir: "in", item: item("n1", "note") },
      { kind: "belongs_to", dir: "in", item: item("n2", "note") },
    ] as NeighbourLink[]
    mount(<LinksBadge id="r1" counts={{}} />)
    fireEvent.mouseEnter(document.querySelector("[data-links]")!)
    await waitFor(() => expect(document.querySelector("[data-neighbourhood]")?.textContent).toContain("note"))
    const text = document.querySelector("[data-neighbourhood]")!.textContent
    expect(text).toContain("project")
    // Two notes on one side: one line for the type, counted once each.
    expect(text).toMatch(/note[↑↓]2/)
  })
})
