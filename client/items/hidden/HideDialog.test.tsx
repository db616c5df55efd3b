import { cleanup, configure, fireEvent, screen, waitFor, within } from "@testing-library/react"
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest"
import { changeLanguage } from "../../i18n"
import { failure, fake, ok, resetFake, type Answer } from "../../testing/fakeBackend"
import { renderWithQueries } from "../../testing/renderWithQueries"

vi.mock("../../data/backend", async () => ({ backend: (await import("../../testing/fakeBackend")).fake.backend }))

import { HideDialog, type HidePreviewRow } from "./HideDialog"

configure({ asyncUtilTimeout: 10_000 })
vi.setConfig({ testTimeout: 60_000 })

const ITEM = "item-1"
const row = (id: string, type: string, title: string | null, default_on = true, locked = false): HidePreviewRow => ({
  id,
  type,
  title,
  default_on,
  locked,
})

const BUNDLE = [
  row(ITEM, "project", "Garden"),
  row("n1", "note", "Seeds"),
  row("t1", "task", "Water the beds", true, true),
  row("p2", "project", "Neighbour project", false),
]

function serve(preview: Answer, apply: Answer = ok(), prefs: Record<string, unknown> = {}) {
  fake.state.tables.user_prefs = Object.entries(prefs).map(([key, value]) => ({ key, value }))
  fake.onRpc((name) => {
    if (name === "hide_preview") return preview
    if (name === "hide_apply") return apply
    if (name === "set_pref") return ok()
    return failure(`unexpected call of ${name}`)
  })
}

function open() {
  const onHidden = vi.fn()
  const onClose = vi.fn()
  renderWithQueries(<HideDialog id={ITEM} onClose={onClose} onHidden={onHidden} />)
  return { onHidden, onClose }
}

const dialog = () => within(screen.getByTestId("hide-dialog"))
const hideButton = () => dialog().getByRole<HTMLButtonElement>("button", { name: /^Hide \(/ })
const rowOf = (id: string) => screen.getByTestId("hide-dialog").querySelector(`[data-hide-row="${id}"]`) as HTMLElement
const checkedIds = () =>
  [...screen.getByTestId("hide-dialog").querySelectorAll('[data-hide-row][aria-checked="true"]')].map((e) =>
    e.getAttribute("data-hide-row"),
  )

beforeEach(() => {
  resetFake()
  changeLanguage("en")
})
afterEach(cleanup)

describe("HideDialog", () => {
  it("proposes the bundle without what open tasks hold, and hides exactly the checked rows", async () => {
    serve(ok(BUNDLE))
    const { onHidden } = open()
    await waitFor(() => expect(hideButton().textContent).toBe("Hide (2)"))
    expect(checkedIds().sort()).toEqual([ITEM, "n1"].sort())
    expect(within(rowOf("t1")).getByText("still open")).toBeTruthy()
    // groups in navigation order, each under its heading
    const headings = dialog()
      .getAllByText(/^(Tasks|Notes|Projects)$/)
      .map((e) => e.textContent)
    expect(headings).toEqual(["Tasks", "Notes", "Projects"])

    // a locked row can still be checked by hand
    fireEvent.click(rowOf("t1"))
    expect(hideButton().textContent).toBe("Hide (3)")
    fireEvent.click(hideButton())
    await waitFor(() => expect(onHidden).toHaveBeenCalledWith(true))
    expect((fake.callsOf("hide_apply")[0].p_ids as string[]).sort()).toEqual([ITEM, "n1", "t1"].sort())
  })

  it("with only the item listed hides at most the item, and remembers the choice", async () => {
    serve(ok(BUNDLE))
    const { onHidden } = open()
    await waitFor(() => expect(hideButton().textContent).toBe("Hide (2)"))
    fireEvent.click(dialog().getByRole("switch", { name: "This item only" }))
    expect(dialog().getByText("Related items stay visible — only this object gets hidden.")).toBeTruthy()
    expect(hideButton().textContent).toBe("Hide (1)")
    expect(rowOf("n1")).toBeNull()
    fireEvent.click(hideButton())
    await waitFor(() => expect(onHidden).toHaveBeenCalledWith(true))
    expect(fake.callsOf("hide_apply")).toEqual([{ p_ids: [ITEM] }])
    await waitFor(() => expect(fake.callsOf("set_pref")).toEqual([{ p_key: "hide.onlyItem", p_value: true }]))
  })

  it("hiding only other rows of the bundle says the item itself stayed", async () => {
    serve(ok(BUNDLE))
    const { onHidden } = open()
    await waitFor(() => expect(hideButton().textContent).toBe("Hide (2)"))
    fireEvent.click(rowOf(ITEM))
    fireEvent.click(hideButton())
    await waitFor(() => expect(onHidden).toHaveBeenCalledWith(false))
    expect(fake.callsOf("hide_apply")).toEqual([{ p_ids: ["n1"] }])
    expect(fake.callsOf("set_pref")).toEqual([])
  })

  it("an item with nothing connected has no switch and starts checked", async () => {
    serve(ok([row(ITEM, "note", "Alone")]), ok(), { "hide.onlyItem": true })
    open()
    await waitFor(() => expect(hideButton().textContent).toBe("Hide (1)"))
    expect(dialog().queryByRole("switch")).toBeNull()
    expect(checkedIds()).toEqual([ITEM])
  })

  it("starts from the remembered switch", async () => {
    serve(ok(BUNDLE), ok(), { "hide.onlyItem": true })
    open()
    await waitFor(() => expect(hideButton().textContent).toBe("Hide (1)"))
    expect(dialog().getByRole<HTMLInputElement>("switch").checked).toBe(true)
  })

  it("a refused hide shows the message under the list and stays open", async () => {
    serve(ok(BUNDLE), failure("NOT_FOUND: item not visible", "P0002"))
    const { onHidden, onClose } = open()
    await waitFor(() => expect(hideButton().disabled).toBe(false))
    fireEvent.click(hideButton())
    await dialog().findByText("NOT_FOUND: item not visible")
    expect(onHidden).not.toHaveBeenCalled()
    expect(onClose).not.toHaveBeenCalled()
    expect(hideButton().disabled).toBe(false)
  })

  it("a failed preview shows its message, lists nothing and cannot hide", async () => {
    serve(failure("FORBIDDEN: no access", "42501"))
    open()
    await dialog().findByText("FORBIDDEN: no access")
    expect(hideButton().disabled).toBe(true)
  })

  it("nothing proposed: the button counts 0 and stays disabled", async () => {
    serve(ok([row(ITEM, "task", "Open task", true, true)]))
    open()
    await waitFor(() => expect(dialog().getByText("still open")).toBeTruthy())
    expect(hideButton().textContent).toBe("Hide (0)")
    expect(hideButton().disabled).toBe(true)
  })
})
