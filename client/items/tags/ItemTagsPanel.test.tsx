import { cleanup, configure, fireEvent, screen, waitFor, within } from "@testing-library/react"
import { MemoryRouter } from "react-router"
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest"
import { ToastHost } from "../../components/ToastHost"
import { changeLanguage } from "../../i18n"
import { answering, fake, resetFake } from "../../testing/fakeBackend"
import { renderWithQueries } from "../../testing/renderWithQueries"

vi.mock("../../data/backend", async () => ({ backend: (await import("../../testing/fakeBackend")).fake.backend }))

import { ItemTagsPanel } from "./ItemTagsPanel"

configure({ asyncUtilTimeout: 10_000 })
vi.setConfig({ testTimeout: 60_000 })

interface Row {
  id: string
  name: string
  color: string | null
}

// A small store: the user's tags and the names on item "n1".
function tagStore(all: Row[], onItem: string[], refuse: Record<string, string> = {}) {
  fake.onRpc(
    answering((name, body) => {
      if (refuse[name]) throw { message: refuse[name], code: "P0001" }
      switch (name) {
        case "list_tags":
          return all
        case "item_tags_of":
          return all.filter((r) => onItem.includes(r.name))
        case "tag_item": {
          const n = String(body.p_name)
          if (!all.some((r) => r.name === n))
            all.push({ id: `t${all.length + 1}`, name: n, color: body.p_color as string })
          if (!onItem.includes(n)) onItem.push(n)
          return null
        }
        case "untag_item":
          onItem.splice(onItem.indexOf(String(body.p_name)), 1)
          return null
        default:
          throw new Error(`unexpected ${name}`)
      }
    }),
  )
}

function show() {
  renderWithQueries(
    <MemoryRouter>
      <ToastHost>
        <ItemTagsPanel host="n1" />
      </ToastHost>
    </MemoryRouter>,
  )
  return within(screen.getByTestId("item-tags"))
}

const field = (p: ReturnType<typeof show>) => p.getByRole("combobox", { name: "Tag" })

beforeEach(() => {
  resetFake()
  changeLanguage("en")
})
afterEach(cleanup)

describe("ItemTagsPanel", () => {
  it("shows the item's tags as chips with their colours", async () => {
    tagStore(
      [
        { id: "t1", name: "work", color: "#ef5350" },
        { id: "t2", name: "home", color: null },
      ],
      ["work"],
    )
    const p = show()
    const chip = await p.findByText("work")
    expect(chip.closest("[data-tag]")?.getAttribute("data-tag")).toBe("work")
    expect(p.queryByText("home")).toBeNull()
  })

  it("a new name is created with the chosen colour and put on the item", async () => {
    const all: Row[] = [{ id: "t1", name: "work", color: null }]
    tagStore(all, [])
    const p = show()
    fireEvent.change(field(p), { target: { value: "  trip " } })
    fireEvent.click(p.getByRole("button", { name: "#66bb6a" }))
    fireEvent.keyDown(field(p), { key: "Enter" })
    await p.findByText("trip")
    expect(fake.callsOf("tag_item")).toEqual([{ p_item: "n1", p_name: "trip", p_color: "#66bb6a" }])
    expect(field(p)).toHaveProperty("value", "")
  })

  it("picking an existing tag from the suggestions tags at once, without colour", async () => {
    tagStore([{ id: "t1", name: "work", color: "#42a5f5" }], [])
    const p = show()
    fireEvent.change(field(p), { target: { value: "wo" } })
    fireEvent.click(await screen.findByRole("option", { name: "work" }))
    await p.findByText("work", { selector: ".MuiChip-label" })
    expect(fake.callsOf("tag_item")).toEqual([{ p_item: "n1", p_name: "work", p_color: null }])
  })

  it("a blank name asks nothing", async () => {
    tagStore([], [])
    const p = show()
    fireEvent.change(field(p), { target: { value: "   " } })
    fireEvent.keyDown(field(p), { key: "Enter" })
    await waitFor(() => expect(fake.names()).toContain("list_tags"))
    expect(fake.callsOf("tag_item")).toEqual([])
  })

  it("the chip's delete takes the tag off by its name", async () => {
    tagStore([{ id: "t1", name: "work", color: null }], ["work"])
    const p = show()
    fireEvent.click(await p.findByLabelText("Unlink work"))
    await waitFor(() => expect(p.queryByText("work")).toBeNull())
    expect(fake.callsOf("untag_item")).toEqual([{ p_item: "n1", p_name: "work" }])
  })

  it.each([
    ["tag_item", "NAME_TOO_LONG: tag name too long"],
    ["untag_item", "NOT_ALLOWED: cannot change this item"],
  ])("a refused %s shows its message and keeps the tags", async (proc, message) => {
    tagStore([{ id: "t1", name: "work", color: null }], ["work"], { [proc]: message })
    const p = show()
    await p.findByText("work")
    if (proc === "tag_item") {
      fireEvent.change(field(p), { target: { value: "new" } })
      fireEvent.keyDown(field(p), { key: "Enter" })
    } else {
      fireEvent.click(p.getByLabelText("Unlink work"))
    }
    await screen.findByText(message)
    expect(p.getByText("work")).toBeTruthy()
  })
})
