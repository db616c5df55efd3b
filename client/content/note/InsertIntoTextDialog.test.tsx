import { cleanup, configure, fireEvent, screen, waitFor } from "@testing-library/react"
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest"
import { changeLanguage } from "../../i18n"
import { fake, ok, resetFake } from "../../testing/fakeBackend"
import { answer, mountSection, rowTitles, sectionRow } from "../../testing/sectionFixtures"

vi.mock("../../data/backend", async () => ({ backend: (await import("../../testing/fakeBackend")).fake.backend }))

import { InsertIntoTextDialog, type Insertion } from "./InsertIntoTextDialog"

configure({ asyncUtilTimeout: 10_000 })
vi.setConfig({ testTimeout: 60_000 })

const FILES = [
  sectionRow("ff", "Photos", "file_folder"),
  sectionRow("f-img", "beach.png", "file", ["ff"]),
  sectionRow("f-doc", "plan.pdf", "file"),
  sectionRow("f-gone", "lost.txt", "file"),
]
const NOTES = [sectionRow("nf", "Trips", "note_folder"), sectionRow("n-self", "This note"), sectionRow("n2", "Rome")]

const DETAILS: Record<string, unknown> = {
  "f-img": { mime: "image/png", variant_id: "v-img", original_filename: "beach.png" },
  "f-doc": { mime: "application/pdf", variant_id: "v-doc", original_filename: "plan.pdf" },
  "f-gone": null,
}

beforeEach(() => {
  changeLanguage("en")
  resetFake()
  answer((name) => (name === "list_my_files" ? FILES : name === "list_my_notes" ? NOTES : []))
})
afterEach(cleanup)

function mount() {
  const inserted: Insertion[] = []
  const onClose = vi.fn()
  mountSection(<InsertIntoTextDialog noteId="n-self" onClose={onClose} onInsert={(w) => inserted.push(w)} />)
  return { inserted, onClose }
}

async function chooseType(label: string) {
  expect(screen.getByText("Pick what to insert")).toBeTruthy()
  fireEvent.click(screen.getByRole("button", { name: label }))
  await waitFor(() => expect(document.querySelector("[data-testid=insert-tree] [data-row]")).not.toBeNull())
}

const row = (id: string) => document.querySelector(`[data-testid=insert-tree] [data-row="${id}"]`)!

describe("InsertIntoTextDialog, Choose tab", () => {
  it.each([
    {
      name: "a note",
      chip: "note",
      open: null,
      pick: "n2",
      want: { kind: "ref", itemId: "n2", variantId: null, label: "" },
    },
    {
      name: "a folder",
      chip: "note",
      open: null,
      pick: "nf",
      want: { kind: "ref", itemId: "nf", variantId: null, label: "" },
    },
    {
      name: "a picture inside a folder",
      chip: "file",
      open: "ff",
      pick: "f-img",
      want: { kind: "image", fileId: "f-img", variantId: "v-img" },
    },
    {
      name: "another file",
      chip: "file",
      open: null,
      pick: "f-doc",
      want: { kind: "ref", itemId: "f-doc", variantId: "v-doc", label: "plan.pdf" },
    },
  ])("picking $name in the section's tree inserts it and closes", async (c) => {
    const { inserted, onClose } = mount()
    if (c.chip === "file") fake.state.tableAnswer = ok(DETAILS[c.pick])
    await chooseType(c.chip)
    if (c.open) {
      // the folder's own arrow opens it; the row itself would be picked
      fireEvent.click(row(c.open).querySelector("button[aria-expanded]")!)
      await waitFor(() => expect(row(c.pick)).not.toBeNull())
    }
    fireEvent.click(row(c.pick))
    await waitFor(() => expect(onClose).toHaveBeenCalled())
    expect(inserted).toEqual([c.want])
  })

  it("does not offer the note itself, and a file without a current version inserts nothing", async () => {
    const { inserted, onClose } = mount()
    await chooseType("note")
    expect(rowTitles()).toEqual(["Trips", "This note", "Rome"])
    expect(row("n-self").hasAttribute("data-dim")).toBe(true)
    fireEvent.click(row("n-self"))

    fake.state.tableAnswer = ok(DETAILS["f-gone"])
    fireEvent.click(screen.getByRole("button", { name: "file" }))
    await waitFor(() => expect(row("f-gone")).not.toBeNull())
    fireEvent.click(row("f-gone"))
    await waitFor(() => expect(fake.state.tableCalls.some((c) => c.table === "file_details")).toBe(true))
    await new Promise((r) => setTimeout(r, 50))
    expect(inserted).toEqual([])
    expect(onClose).not.toHaveBeenCalled()
  })
})
