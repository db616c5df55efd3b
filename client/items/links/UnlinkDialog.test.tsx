import { cleanup, configure, fireEvent, screen, waitFor, within } from "@testing-library/react"
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest"
import { changeLanguage } from "../../i18n"
import { failure, fake, ok, resetFake } from "../../testing/fakeBackend"
import { renderWithQueries } from "../../testing/renderWithQueries"

vi.mock("../../data/backend", async () => ({ backend: (await import("../../testing/fakeBackend")).fake.backend }))

import type { LinkPlan } from "../registry"
import { panelTexts } from "./panelTexts"
import { UnlinkDialog } from "./UnlinkDialog"

configure({ asyncUtilTimeout: 10_000 })
vi.setConfig({ testTimeout: 60_000 })

beforeEach(() => {
  resetFake()
  changeLanguage("en")
})
afterEach(cleanup)

const PLAN: LinkPlan = {
  mode: "steps",
  steps: [{ rpc: "remove_belongs_to", params: { p_item: "n1", p_container: "h" } }],
}

describe("UnlinkDialog", () => {
  it.each([
    { name: "an accepted unlink hands over to the opener", answer: ok(), unlinked: true, alert: null },
    {
      name: "a refused unlink shows why and stays",
      answer: failure("NOT_ALLOWED"),
      unlinked: false,
      alert: "NOT_ALLOWED",
    },
  ])("$name", async ({ answer, unlinked, alert }) => {
    fake.onRpc(() => answer)
    const onUnlinked = vi.fn()
    renderWithQueries(
      <UnlinkDialog texts={panelTexts("note")!} name="Trips" plan={PLAN} onClose={() => {}} onUnlinked={onUnlinked} />,
    )
    const dialog = within(screen.getByTestId("unlink-dialog"))
    const button = dialog.getAllByRole("button").at(-1)!
    fireEvent.click(button)
    await waitFor(() => expect(onUnlinked.mock.calls.length > 0 || dialog.queryByRole("alert") !== null).toBe(true))
    // Usable again for another try.
    await waitFor(() => expect((button as HTMLButtonElement).disabled).toBe(false))
    expect(fake.callsOf("remove_belongs_to")).toEqual([{ p_item: "n1", p_container: "h" }])
    expect(onUnlinked).toHaveBeenCalledTimes(unlinked ? 1 : 0)
    expect(dialog.queryByRole("alert")?.textContent ?? null).toBe(alert)
  })
})
