import { cleanup, configure, fireEvent, screen, waitFor, within } from "@testing-library/react"
import { MemoryRouter, Route, Routes } from "react-router"
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest"
import { changeLanguage } from "../../i18n"
import { answering, fake, resetFake } from "../../testing/fakeBackend"
import { renderWithQueries } from "../../testing/renderWithQueries"

vi.mock("../../data/backend", async () => ({ backend: (await import("../../testing/fakeBackend")).fake.backend }))

import { TagPage } from "./TagPage"

configure({ asyncUtilTimeout: 10_000 })
vi.setConfig({ testTimeout: 60_000 })

interface Row {
  id: string
  name: string
  color: string | null
}

// One tag "work" on two notes and a task; writes change the stored rows.
function tagStore(refuse: Record<string, string> = {}) {
  const tags: Row[] = [
    { id: "t1", name: "work", color: "#ef5350" },
    { id: "t2", name: "home", color: null },
  ]
  fake.onRpc(
    answering((name, body) => {
      if (refuse[name]) throw { message: refuse[name], code: "P0001" }
      switch (name) {
        case "list_tags":
          return tags
        case "tag_type_counts":
          return [
            { tag_id: "t1", item_type: "task", cnt: 1 },
            { tag_id: "t1", item_type: "note", cnt: "2" },
            { tag_id: "t2", item_type: "file", cnt: 5 },
          ]
        case "rename_tag":
          tags.find((r) => r.name === body.p_old)!.name = String(body.p_new)
          return null
        case "set_tag_color":
          tags.find((r) => r.id === body.p_tag)!.color = String(body.p_color)
          return null
        case "delete_tag":
          tags.splice(
            tags.findIndex((r) => r.name === body.p_name),
            1,
          )
          return null
        default:
          throw new Error(`unexpected ${name}`)
      }
    }),
  )
  return tags
}

function show(id = "t1") {
  renderWithQueries(
    <MemoryRouter initialEntries={[`/tag/${id}`]}>
      <Routes>
        <Route path="/tag/:id" element={<TagPage />} />
        <Route path="/tags" element={<p>tags section</p>} />
      </Routes>
    </MemoryRouter>,
  )
}

const header = () => within(screen.getByTestId("tag-header"))

beforeEach(() => {
  resetFake()
  changeLanguage("en")
})
afterEach(cleanup)

describe("TagPage", () => {
  it("shows the tag's name and its counts per type, largest first", async () => {
    tagStore()
    show()
    await header().findByRole("heading", { name: "work" })
    const counts = within(screen.getByTestId("tag-counts"))
    await counts.findByText(/: 2$/)
    const types = [...screen.getByTestId("tag-counts").querySelectorAll("[data-type]")].map((e) =>
      e.getAttribute("data-type"),
    )
    expect(types).toEqual(["note", "task"])
  })

  it("an id not among the user's tags keeps the spinner", async () => {
    tagStore()
    show("nope")
    await waitFor(() => expect(fake.names()).toContain("list_tags"))
    expect(header().getByRole("progressbar")).toBeTruthy()
    expect(screen.queryByTestId("tag-counts")).toBeNull()
  })

  it.each([
    ["a new name renames it", " office ", [{ p_old: "work", p_new: "office" }]],
    ["its own name does nothing", "work ", []],
    ["blanks do nothing", "   ", []],
  ])("leaving the name field: %s", async (_case, typed, calls) => {
    tagStore()
    show()
    await header().findByRole("heading", { name: "work" })
    fireEvent.click(header().getByRole("button", { name: "Edit" }))
    const field = header().getByRole("textbox", { name: "Tag" })
    fireEvent.change(field, { target: { value: typed } })
    fireEvent.keyDown(field, { key: "Enter" })
    fireEvent.blur(field)
    fireEvent.click(header().getByRole("button", { name: "Done" }))
    const shown = calls.length > 0 ? "office" : "work"
    await header().findByRole("heading", { name: shown })
    expect(fake.callsOf("rename_tag")).toEqual(calls)
  })

  it("a colour is saved at once; the current one picked again asks nothing", async () => {
    const tags = tagStore()
    show()
    await header().findByRole("heading", { name: "work" })
    fireEvent.click(header().getByRole("button", { name: "Edit" }))
    fireEvent.click(header().getByRole("button", { name: "#ef5350" }))
    fireEvent.click(header().getByRole("button", { name: "#42a5f5" }))
    await waitFor(() => expect(tags[0].color).toBe("#42a5f5"))
    expect(fake.callsOf("set_tag_color")).toEqual([{ p_tag: "t1", p_color: "#42a5f5" }])
    await waitFor(() =>
      expect(header().getByRole("button", { name: "#42a5f5" }).getAttribute("aria-pressed")).toBe("true"),
    )
  })

  it("a refused rename shows its message in red", async () => {
    tagStore({ rename_tag: "NAME_TAKEN: a tag with this name exists" })
    show()
    await header().findByRole("heading", { name: "work" })
    fireEvent.click(header().getByRole("button", { name: "Edit" }))
    const field = header().getByRole("textbox", { name: "Tag" })
    fireEvent.change(field, { target: { value: "home" } })
    fireEvent.blur(field)
    expect((await header().findByRole("alert")).textContent).toBe("NAME_TAKEN: a tag with this name exists")
  })

  it("delete asks first; cancel keeps the tag, confirm deletes it and goes to the tags section", async () => {
    const tags = tagStore()
    show()
    await header().findByRole("heading", { name: "work" })
    fireEvent.click(header().getByRole("button", { name: "Delete tag" }))
    let dialog = within(await screen.findByTestId("delete-tag-dialog"))
    dialog.getByText("Tag “work” will be deleted and removed from all objects. This action is irreversible.")
    fireEvent.click(dialog.getByRole("button", { name: "Cancel" }))
    await waitFor(() => expect(screen.queryByTestId("delete-tag-dialog")).toBeNull())
    expect(fake.callsOf("delete_tag")).toEqual([])

    fireEvent.click(header().getByRole("button", { name: "Delete tag" }))
    dialog = within(await screen.findByTestId("delete-tag-dialog"))
    fireEvent.click(dialog.getByRole("button", { name: "Delete" }))
    await screen.findByText("tags section")
    expect(fake.callsOf("delete_tag")).toEqual([{ p_name: "work" }])
    expect(tags.map((r) => r.name)).toEqual(["home"])
  })

  it("a refused delete shows its message in the dialog and stays", async () => {
    tagStore({ delete_tag: "NOT_ALLOWED: not your tag" })
    show()
    await header().findByRole("heading", { name: "work" })
    fireEvent.click(header().getByRole("button", { name: "Delete tag" }))
    const dialog = within(await screen.findByTestId("delete-tag-dialog"))
    fireEvent.click(dialog.getByRole("button", { name: "Delete" }))
    await dialog.findByText("NOT_ALLOWED: not your tag")
    expect(screen.queryByText("tags section")).toBeNull()
  })
})
