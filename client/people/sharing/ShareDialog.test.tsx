import { cleanup, configure, fireEvent, screen, waitFor, within } from "@testing-library/react"
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest"
import { changeLanguage } from "../../i18n"
import { failure, fake, ok, resetFake } from "../../testing/fakeBackend"
import { renderWithQueries } from "../../testing/renderWithQueries"

vi.mock("../../data/backend", async () => ({ backend: (await import("../../testing/fakeBackend")).fake.backend }))

import { ShareDialog } from "./ShareDialog"

configure({ asyncUtilTimeout: 10_000 })
vi.setConfig({ testTimeout: 60_000 })

const cand = (id: string, item_type: string, title: string) => ({ id, item_type, title, shareable: true, reason: null })
const BUNDLE = [cand("p1", "project", "Trip plan"), cand("n1", "note", "Packing")]
const BOB = { user_id: "u-bob", display_name: "Bob", trust: "neutral", has_card: false, reachable: true }

function serve({ bundle = BUNDLE, existing = [] as unknown[], apply = ok([]) } = {}) {
  fake.state.tables.user_prefs = []
  fake.onRpc((name) => {
    if (name === "share_preview") return ok(bundle)
    if (name === "list_my_users") return ok([BOB])
    if (name === "share_existing_access") return ok(existing)
    if (name === "share_apply") return apply
    if (name === "set_pref") return ok()
    return failure(`unexpected call of ${name}`)
  })
}

async function openFor(item = "p1") {
  const onClose = vi.fn()
  renderWithQueries(<ShareDialog open scope={{ item }} onClose={onClose} />)
  fireEvent.click(await screen.findByText("Bob"))
  await screen.findByTestId("share-recipient")
  return onClose
}

const applyButton = () => screen.getByTestId("share-apply")
const candidate = (title: string) => document.querySelector(`[data-share-candidate="${title}"]`) as HTMLElement
// An option's name starts with its icon's hover text.
async function chooseLevel(name: RegExp) {
  fireEvent.mouseDown(screen.getByRole("combobox", { name: "Access level" }))
  fireEvent.click(await screen.findByRole("option", { name }))
}

beforeEach(() => {
  changeLanguage("en")
  resetFake()
})
afterEach(cleanup)

describe("ShareDialog", () => {
  it("blocks what the recipient already reads until a higher level is chosen", async () => {
    serve({ existing: [{ item_id: "n1", level: "reader", state: "granted" }] })
    await openFor()
    await waitFor(() => expect(applyButton().textContent).toBe("Share (1)"))
    within(candidate("Packing")).getByText("already granted: reader")
    await chooseLevel(/Edit$/)
    await waitFor(() => expect(applyButton().textContent).toBe("Share (2)"))
    expect(candidate("Packing").getAttribute("data-blocked")).toBeNull()
  })

  it("asks before co-ownership and keeps the level when declined", async () => {
    serve()
    await openFor()
    await chooseLevel(/Ownership \(co-owner\)$/)
    fireEvent.click(await screen.findByRole("button", { name: "I decline" }))
    await waitFor(() => expect(screen.queryByRole("button", { name: "I decline" })).toBeNull())
    expect(screen.getByRole("combobox", { name: "Access level" }).textContent).toMatch(/Read$/)
  })

  it("offers the item-only choice only for a bundle", async () => {
    serve({ bundle: [BUNDLE[0]] })
    await openFor()
    await waitFor(() => expect(applyButton().textContent).toBe("Share (1)"))
    expect(screen.queryByRole("checkbox", { name: "This item only" })).toBeNull()
  })

  it("stays open with the failures when the bundle was rolled back", async () => {
    serve({
      apply: ok([
        { item_id: "p1", ok: false, err: "NOT_SHAREABLE: nope" },
        { item_id: "n1", ok: false, err: "ROLLED_BACK" },
      ]),
    })
    const onClose = await openFor()
    await waitFor(() => expect(applyButton().textContent).toBe("Share (2)"))
    fireEvent.click(applyButton())
    const result = await screen.findByTestId("share-result")
    within(result).getByText(/Nothing was granted: 1 failed/)
    within(result).getByText("Trip plan — NOT_SHAREABLE: nope")
    expect(onClose).not.toHaveBeenCalled()
    expect(fake.callsOf("share_apply")).toEqual([{ p_target: "u-bob", p_level: "reader", p_items: ["p1", "n1"] }])
  })
})
