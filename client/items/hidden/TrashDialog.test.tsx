import { cleanup, configure, fireEvent, screen, waitFor, within } from "@testing-library/react"
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest"
import { changeLanguage } from "../../i18n"
import { failure, fake, ok, resetFake } from "../../testing/fakeBackend"
import { renderWithQueries } from "../../testing/renderWithQueries"

vi.mock("../../data/backend", async () => ({ backend: (await import("../../testing/fakeBackend")).fake.backend }))

import { TrashDialog } from "./TrashDialog"

configure({ asyncUtilTimeout: 10_000 })
vi.setConfig({ testTimeout: 60_000 })

const wrap = renderWithQueries

beforeEach(() => {
  resetFake()
  changeLanguage("en")
})
afterEach(cleanup)

describe("TrashDialog", () => {
  it.each([
    ["Recipes", "Give up ownership of “Recipes”? The object will go to the trash and can be restored for 30 days."],
    [null, "Give up ownership of “object”? The object will go to the trash and can be restored for 30 days."],
  ])("names %j in its question, and gives up ownership of the item", async (title, text) => {
    fake.onRpc(() => ok())
    const onTrashed = vi.fn()
    wrap(<TrashDialog id="f1" title={title} onClose={() => {}} onTrashed={onTrashed} />)
    const dialog = within(screen.getByTestId("trash-dialog"))
    dialog.getByText(text)
    fireEvent.click(dialog.getByRole("button", { name: "To trash" }))
    await waitFor(() => expect(onTrashed).toHaveBeenCalledTimes(1))
    expect(fake.callsOf("renounce_owner")).toEqual([{ p_scope: "f1" }])
  })

  it("a refusal shows the message inside the dialog, which stays", async () => {
    fake.onRpc(() => failure("FORBIDDEN: only owners can give up an item", "42501"))
    const onTrashed = vi.fn()
    wrap(<TrashDialog id="f1" title="Recipes" onClose={() => {}} onTrashed={onTrashed} />)
    const dialog = within(screen.getByTestId("trash-dialog"))
    fireEvent.click(dialog.getByRole("button", { name: "To trash" }))
    await dialog.findByText("FORBIDDEN: only owners can give up an item")
    expect(onTrashed).not.toHaveBeenCalled()
    expect(dialog.getByRole<HTMLButtonElement>("button", { name: "To trash" }).disabled).toBe(false)
  })
})
