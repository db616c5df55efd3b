import { QueryClient, QueryClientProvider } from "@tanstack/react-query"
import { act, cleanup, configure, fireEvent, render, screen, waitFor } from "@testing-library/react"
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest"
import { changeLanguage } from "../../i18n"
import { DropChoiceDialog, type PendingDrop } from "./DropActionHost"
import { dropActions } from "./dropActions"

// Whole trees of the component set render slowly on a busy machine.
configure({ asyncUtilTimeout: 10_000 })
vi.setConfig({ testTimeout: 60_000 })

vi.mock("../../data/backend", async () => ({ backend: (await import("../../testing/fakeBackend")).fake.backend }))

beforeEach(() => changeLanguage("en"))
afterEach(() => cleanup())

describe("the drop dialog", () => {
  const note = { id: "n1", type: "note", title: "Rome" }
  const folder = { id: "f1", type: "note_folder", title: "" }
  const pending: PendingDrop = { source: note, target: folder, actions: dropActions(note, folder) }

  function dialog(runStep: (s: unknown) => Promise<void>) {
    const onClose = vi.fn()
    const client = new QueryClient()
    const invalidate = vi.spyOn(client, "invalidateQueries")
    render(
      <QueryClientProvider client={client}>
        <DropChoiceDialog pending={pending} onClose={onClose} runStep={runStep} />
      </QueryClientProvider>,
    )
    return { onClose, invalidate }
  }

  it("names the pair, runs the chosen action, refreshes everything and says so", async () => {
    const run = vi.fn(async () => undefined)
    const { onClose, invalidate } = dialog(run)
    fireEvent.click(screen.getByRole("button", { name: "Put «Rome» into folder «(untitled)»" }))
    await screen.findByText("Done")
    expect(run).toHaveBeenCalledWith({ rpc: "add_belongs_to", params: { p_item: "n1", p_container: "f1" } })
    expect(invalidate).toHaveBeenCalledWith()
    expect(onClose).toHaveBeenCalled()
  })

  it("a failure is told with the backend's message and refreshes nothing; no closing while it runs", async () => {
    let fail: (e: unknown) => void = () => undefined
    const { onClose, invalidate } = dialog(() => new Promise((_, reject) => (fail = reject)))
    fireEvent.click(screen.getByRole("button", { name: /Put «Rome»/ }))
    await waitFor(() => expect(screen.getByRole("button", { name: "Cancel" })).toHaveProperty("disabled", true))
    fireEvent.click(screen.getByRole("button", { name: "Cancel" }))
    expect(onClose).not.toHaveBeenCalled()
    await act(async () => fail({ message: "FORBIDDEN: not yours" }))
    await screen.findByText("Failed: FORBIDDEN: not yours")
    expect(invalidate).not.toHaveBeenCalled()
    expect(onClose).toHaveBeenCalled()
  })
})
