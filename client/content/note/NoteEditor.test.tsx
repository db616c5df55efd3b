import { QueryClient, QueryClientProvider } from "@tanstack/react-query"
import { cleanup, configure, fireEvent, render, screen, waitFor, within } from "@testing-library/react"
import type { Editor } from "@tiptap/core"
import { createMemoryRouter, RouterProvider } from "react-router"
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest"
import { ToastHost } from "../../components/ToastHost"
import { changeLanguage } from "../../i18n"
import { failure, fake, ok, resetFake, type Answer } from "../../testing/fakeBackend"

vi.mock("../../data/backend", async () => ({ backend: (await import("../../testing/fakeBackend")).fake.backend }))

import NoteEditor from "./NoteEditor"

configure({ asyncUtilTimeout: 10_000 })
vi.setConfig({ testTimeout: 60_000 })

const REF = "0a1b2c3d-4e5f-4a6b-8c7d-8e9f0a1b2c3d"

function mount(body: string, title = "Plan") {
  const client = new QueryClient({ defaultOptions: { queries: { retry: false } } })
  const router = createMemoryRouter([
    {
      path: "*",
      element: (
        <NoteEditor
          id="n1"
          type="note"
          version={3}
          title={title}
          body={body}
          menu={{ toggles: [], actions: [] }}
          onLiveTitle={() => {}}
          onTrash={() => {}}
          level="owner"
        />
      ),
    },
  ])
  render(
    <QueryClientProvider client={client}>
      <ToastHost>
        <RouterProvider router={router} />
      </ToastHost>
    </QueryClientProvider>,
  )
}

const card = () => within(screen.getByTestId("note-editor"))
const button = (name: string) => card().getByRole<HTMLButtonElement>("button", { name })
const pm = () => screen.getByTestId("note-body").querySelector(".ProseMirror") as HTMLElement & { editor?: Editor }
const editor = () => pm().editor!
const status = () => screen.getByTestId("note-editor").getAttribute("data-status")

/** Answers update_item from the queue, every other call with success; relations from the table. */
function serve(updates: Answer[]) {
  fake.onRpc((name) => (name === "update_item" ? (updates.shift() ?? failure("no more")) : ok()))
}

async function startEditing() {
  fireEvent.click(button("Edit"))
  await waitFor(() => expect(pm().getAttribute("contenteditable")).toBe("true"))
}

beforeEach(() => {
  resetFake()
  changeLanguage("en")
})
afterEach(cleanup)

describe("NoteEditor in item mode", () => {
  it("is read-only until Edit and saves on Done with the version held, a blank title as (untitled)", async () => {
    serve([ok(4), ok(5)])
    mount("<p>hi</p>")
    await waitFor(() => expect(pm()).toBeTruthy())
    expect(pm().getAttribute("contenteditable")).toBe("false")
    await startEditing()
    fireEvent.change(card().getByRole("textbox", { name: "Title" }), { target: { value: "   " } })
    fireEvent.click(button("Done"))
    await waitFor(() => expect(pm().getAttribute("contenteditable")).toBe("false"))
    expect(fake.callsOf("update_item")).toEqual([
      { p_id: "n1", p_expected_version: 3, p_title: "(untitled)", p_body: "<p>hi</p>" },
    ])

    // The next save carries the version the first one returned.
    await startEditing()
    editor().commands.insertContent(`<a data-item="${REF}" data-label="">x</a>`)
    fireEvent.click(button("Done"))
    await waitFor(() => expect(fake.callsOf("update_item")).toHaveLength(2))
    expect(fake.callsOf("update_item")[1]).toMatchObject({ p_expected_version: 4 })
    await waitFor(() => expect(fake.callsOf("embed_item")).toEqual([{ p_item: REF, p_host: "n1" }]))
    await waitFor(() => expect(status()).toBe("saved"))
  })

  it("keeps the typed text and the edit state when the note was saved elsewhere, and retries with the same version", async () => {
    serve([failure("STALE_VERSION: expected version 3, the item is at version 4"), ok(5)])
    mount("<p>hi</p>")
    await startEditing()
    editor().commands.insertContent("mine ")
    fireEvent.click(button("Done"))
    await waitFor(() => expect(status()).toBe("error"))
    expect(card().getByTestId("note-status").textContent).toBe(
      "Couldn’t save: this item was changed somewhere else. Refresh the page and try again.",
    )
    expect(pm().textContent).toContain("mine")
    expect(pm().getAttribute("contenteditable")).toBe("true")
    expect(fake.callsOf("embed_item")).toEqual([])
    fireEvent.click(button("Done"))
    await waitFor(() => expect(fake.callsOf("update_item")).toHaveLength(2))
    expect(fake.callsOf("update_item")[1]).toMatchObject({ p_expected_version: 3 })
  })

  it("never sends a body over 512 KB: says so, stays dirty; Discard brings back the saved text", async () => {
    serve([])
    mount("<p>hi</p>")
    await startEditing()
    editor().commands.setContent(`<p>${"ж".repeat(262_144)}</p>`)
    fireEvent.click(button("Done"))
    await waitFor(() => expect(status()).toBe("toolarge"))
    expect(card().getByTestId("note-status").textContent).toBe("too large (max 512 KB) — not saved")
    expect(fake.callsOf("update_item")).toEqual([])
    expect(pm().getAttribute("contenteditable")).toBe("true")

    fireEvent.click(button("Discard changes"))
    await waitFor(() => expect(pm().getAttribute("contenteditable")).toBe("false"))
    expect(pm().textContent).toBe("hi")
    expect(status()).toBe("idle")
  })
})
