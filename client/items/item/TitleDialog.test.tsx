import { cleanup, configure, fireEvent, screen, waitFor, within } from "@testing-library/react"
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest"
import { changeLanguage } from "../../i18n"
import { failure, fake, ok, resetFake } from "../../testing/fakeBackend"
import { renderWithQueries } from "../../testing/renderWithQueries"

vi.mock("../../data/backend", async () => ({ backend: (await import("../../testing/fakeBackend")).fake.backend }))

import { TitleDialog } from "./TitleDialog"

configure({ asyncUtilTimeout: 10_000 })
vi.setConfig({ testTimeout: 60_000 })

const wrap = renderWithQueries

beforeEach(() => {
  resetFake()
  changeLanguage("en")
})
afterEach(cleanup)

describe("TitleDialog", () => {
  it("saves the text as typed against the version read, then closes", async () => {
    fake.onRpc(() => ok(5))
    const onClose = vi.fn()
    wrap(<TitleDialog id="t1" version={4} title="urgent" onClose={onClose} onTrash={() => {}} />)
    const dialog = within(screen.getByTestId("title-dialog"))
    fireEvent.change(dialog.getByRole("textbox", { name: "Title" }), { target: { value: " very urgent" } })
    fireEvent.click(dialog.getByRole("button", { name: "Save" }))
    await waitFor(() => expect(onClose).toHaveBeenCalled())
    expect(fake.callsOf("update_item")).toEqual([
      { p_id: "t1", p_expected_version: 4, p_title: " very urgent", p_body: null },
    ])
  })

  it("a refused rename shows the backend's message and stays open", async () => {
    fake.onRpc(() => failure("STALE_VERSION: expected 4, found 5"))
    const onClose = vi.fn()
    wrap(<TitleDialog id="t1" version={4} title="urgent" onClose={onClose} onTrash={() => {}} />)
    const dialog = within(screen.getByTestId("title-dialog"))
    fireEvent.change(dialog.getByRole("textbox", { name: "Title" }), { target: { value: "later" } })
    fireEvent.click(dialog.getByRole("button", { name: "Save" }))
    await dialog.findByText("STALE_VERSION: expected 4, found 5")
    expect(onClose).not.toHaveBeenCalled()
    expect(dialog.getByRole<HTMLInputElement>("textbox", { name: "Title" }).value).toBe("later")
  })

  it("the trash button hands over to the trash dialog", () => {
    const onTrash = vi.fn()
    wrap(<TitleDialog id="t1" version={4} title="urgent" onClose={() => {}} onTrash={onTrash} />)
    fireEvent.click(within(screen.getByTestId("title-dialog")).getByRole("button", { name: "To trash" }))
    expect(onTrash).toHaveBeenCalledTimes(1)
  })
})
