import { QueryClient, QueryClientProvider } from "@tanstack/react-query"
import { cleanup, configure, fireEvent, render, screen, waitFor, within } from "@testing-library/react"
import { MemoryRouter, Route, Routes } from "react-router"
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest"
import { changeLanguage } from "../../i18n"
import { queryKey } from "../../data/queryKeys"
import { failure, fake, ok, resetFake } from "../../testing/fakeBackend"

vi.mock("../../data/backend", async () => ({ backend: (await import("../../testing/fakeBackend")).fake.backend }))

import { TrashedOrNotFound } from "./TrashedItem"
import { TrashPage } from "./TrashPage"

configure({ asyncUtilTimeout: 10_000 })
vi.setConfig({ testTimeout: 60_000 })

interface Row {
  id: string
  type: string
  title: string | null
  days_left: number
}

/** A trash the fake backend keeps: restore and delete take rows out, or fail with `refuse`. */
function serveTrash(rows: Row[], refuse?: string) {
  let trash = [...rows]
  fake.onRpc((name, body) => {
    if (name === "list_trash") return ok(trash)
    if (name === "reactivate_owner" || name === "finalize_renounce") {
      if (refuse) return failure(refuse, "P0002")
      trash = trash.filter((r) => r.id !== body.p_scope)
      return ok()
    }
    return ok([])
  })
}

function mount(node: React.ReactNode) {
  const client = new QueryClient({ defaultOptions: { queries: { retry: false } } })
  render(
    <QueryClientProvider client={client}>
      <MemoryRouter>
        <Routes>
          <Route path="*" element={node} />
        </Routes>
      </MemoryRouter>
    </QueryClientProvider>,
  )
  return client
}

const rowOf = (id: string) => {
  const el = document.querySelector(`[data-trash-row="${id}"]`)
  if (!el) throw new Error(`no row ${id}`)
  return within(el as HTMLElement)
}

beforeEach(() => {
  resetFake()
  changeLanguage("en")
})
afterEach(() => {
  cleanup()
  vi.restoreAllMocks()
})

describe("TrashPage", () => {
  it("lists each item with its title, or (untitled), and the days left", async () => {
    serveTrash([
      { id: "a", type: "note", title: "Recipes", days_left: 30 },
      { id: "b", type: "task", title: null, days_left: 1 },
    ])
    mount(<TrashPage />)
    await screen.findByText("Recipes")
    expect(rowOf("a").getByText("30 days left")).toBeTruthy()
    expect(rowOf("b").getByText("(untitled)")).toBeTruthy()
    expect(rowOf("b").getByText("1 day left")).toBeTruthy()
  })

  it("says so when the trash is empty, and shows a failed read", async () => {
    serveTrash([])
    mount(<TrashPage />)
    await screen.findByText("Trash is empty.")
    cleanup()
    fake.onRpc(() => failure("NOT_APPROVED: the account is waiting for approval", "42501"))
    mount(<TrashPage />)
    await screen.findByText("NOT_APPROVED: the account is waiting for approval")
  })

  it.each([
    ["a note: its own section, not the others", "note", false],
    ["a project, parent of rows anywhere: every read", "project", true],
  ])("restoring %s makes stale what shows it", async (_, type, othersToo) => {
    serveTrash([{ id: "a", type, title: "Recipes", days_left: 12 }])
    const client = mount(<TrashPage />)
    const own = queryKey("noteTree", false)
    const other = queryKey("tasksFor", "all", false)
    client.setQueryData(own, [])
    client.setQueryData(other, [])
    await screen.findByText("Recipes")
    fireEvent.click(rowOf("a").getByRole("button", { name: "Restore" }))
    await screen.findByText("Trash is empty.")
    expect(fake.callsOf("reactivate_owner")).toEqual([{ p_scope: "a" }])
    expect(client.getQueryState(own)?.isInvalidated).toBe(true)
    expect(client.getQueryState(other)?.isInvalidated).toBe(othersToo)
  })

  it.each([
    ["cancelled: nothing is sent and the item stays", false, []],
    ["confirmed: the item is deleted for good", true, [{ p_scope: "a" }]],
  ])("asks before deleting permanently; %s", async (_, answer, calls) => {
    serveTrash([{ id: "a", type: "note", title: "Recipes", days_left: 12 }])
    const confirm = vi.spyOn(window, "confirm").mockReturnValue(answer)
    mount(<TrashPage />)
    await screen.findByText("Recipes")
    fireEvent.click(rowOf("a").getByRole("button", { name: "Delete permanently" }))
    expect(confirm).toHaveBeenCalledWith("Delete “Recipes” permanently? This is irreversible.")
    if (answer) await screen.findByText("Trash is empty.")
    expect(fake.callsOf("finalize_renounce")).toEqual(calls)
    expect(screen.queryByText("Recipes") !== null).toBe(!answer)
  })

  it.each([["Restore"], ["Delete permanently"]])("a refused %s shows the message and keeps the row", async (button) => {
    serveTrash(
      [{ id: "a", type: "note", title: "Recipes", days_left: 12 }],
      "NOT_IN_TRASH: this item is not in your trash",
    )
    vi.spyOn(window, "confirm").mockReturnValue(true)
    mount(<TrashPage />)
    await screen.findByText("Recipes")
    fireEvent.click(rowOf("a").getByRole("button", { name: button }))
    await screen.findByText("NOT_IN_TRASH: this item is not in your trash")
    expect(rowOf("a").getByRole<HTMLButtonElement>("button", { name: button }).disabled).toBe(false)
  })
})

describe("an item page for an item that cannot be read", () => {
  const notFound = <p>Object not found or unavailable.</p>

  it("says that the item is in the trash and restores it from there", async () => {
    serveTrash([{ id: "a", type: "note", title: "Recipes", days_left: 3 }])
    mount(<TrashedOrNotFound id="a" notFound={notFound} />)
    await screen.findByText("“Recipes” is in your trash.")
    screen.getByText("3 days left")
    fireEvent.click(screen.getByRole("button", { name: "Restore" }))
    await waitFor(() => expect(fake.callsOf("reactivate_owner")).toEqual([{ p_scope: "a" }]))
  })

  it.each([
    ["not in the trash", () => serveTrash([{ id: "other", type: "note", title: "Other", days_left: 3 }])],
    ["the trash cannot be read", () => fake.onRpc(() => failure("boom"))],
  ])("is not found when %s", async (_, setup) => {
    setup()
    mount(<TrashedOrNotFound id="a" notFound={notFound} />)
    await screen.findByText("Object not found or unavailable.")
  })
})
