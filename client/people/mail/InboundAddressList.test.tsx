import { cleanup, configure, fireEvent, screen, waitFor, within } from "@testing-library/react"
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest"
import { changeLanguage } from "../../i18n"
import { failure, fake, ok, resetFake } from "../../testing/fakeBackend"
import { renderWithQueries } from "../../testing/renderWithQueries"

vi.mock("../../data/backend", async () => ({ backend: (await import("../../testing/fakeBackend")).fake.backend }))

import { InboundAddressList } from "./InboundAddressList"

type Row = { email: string; verified_at: string | null; created_at: string }

/** A backend that keeps the list and enforces the limit like the real procedures. */
function serveAddresses(initial: Row[]) {
  fake.state.tables.user_inbound_address = initial
  fake.onRpc((name, body) => {
    const rows = fake.state.tables.user_inbound_address as Row[]
    const email = String(body.p_email)
    if (name === "add_inbound_address") {
      if (rows.length >= 10) return failure("LIMIT_REACHED: at most 10 sender addresses")
      rows.push({ email, verified_at: null, created_at: new Date().toISOString() })
      return ok()
    }
    if (name === "remove_inbound_address") {
      const at = rows.findIndex((r) => r.email === email)
      if (at < 0) return failure("NOT_FOUND: no such address in your list", "P0002")
      rows.splice(at, 1)
      return ok()
    }
    return failure(`unexpected call of ${name}`)
  })
}

const addresses = (n: number): Row[] =>
  Array.from({ length: n }, (_, i) => ({
    email: `sender${i + 1}@example.com`,
    verified_at: null,
    created_at: `2026-01-0${1 + (i % 9)}T00:00:00Z`,
  }))

function renderList() {
  return renderWithQueries(<InboundAddressList />)
}

const field = () => screen.getByRole("textbox", { name: "Add address" })
const addButton = () => screen.getByRole("button", { name: "Add" })
const rows = () => screen.queryAllByTestId("inbound-address")

// Rendering the component set in jsdom is slow on a busy machine: wait for
// answers generously, they come from memory anyway.
configure({ asyncUtilTimeout: 10_000 })
vi.setConfig({ testTimeout: 60_000 })

beforeEach(() => {
  resetFake()
  changeLanguage("en")
})
afterEach(cleanup)

describe("the sender address list", () => {
  it("shows each address with its verification state, or the empty text", async () => {
    serveAddresses([
      { email: "old@example.com", verified_at: "2026-01-02T00:00:00Z", created_at: "2026-01-01T00:00:00Z" },
      { email: "new@example.com", verified_at: null, created_at: "2026-01-03T00:00:00Z" },
    ])
    renderList()
    await waitFor(() => expect(rows()).toHaveLength(2))
    const [verified, unverified] = rows()
    expect(within(verified).getByText("verified")).toBeTruthy()
    expect(within(verified).queryByText("not verified")).toBeNull()
    expect(within(unverified).getByText("not verified")).toBeTruthy()
    cleanup()

    serveAddresses([])
    renderList()
    expect(await screen.findByText("No addresses yet.")).toBeTruthy()
  })

  it("closes the field at ten addresses and opens it again after a removal", async () => {
    serveAddresses(addresses(10))
    renderList()
    await waitFor(() => expect(rows()).toHaveLength(10))
    expect((field() as HTMLInputElement).disabled).toBe(true)
    expect(screen.getByText("Reached the limit of 10 addresses.")).toBeTruthy()
    expect((addButton() as HTMLButtonElement).disabled).toBe(true)

    fireEvent.click(within(rows()[3]).getByRole("button", { name: "Remove" }))
    await waitFor(() => expect(rows()).toHaveLength(9))
    expect(fake.callsOf("remove_inbound_address")).toEqual([{ p_email: "sender4@example.com" }])
    expect((field() as HTMLInputElement).disabled).toBe(false)
    expect(screen.queryByText("Reached the limit of 10 addresses.")).toBeNull()
  })

  it.each<[string, string, boolean]>([
    // typed, how it is sent, accepted
    ["  added@example.com  ", "added@example.com", true],
    ["added@example", "", false],
    ["added @example.com", "", false],
  ])("adds %j by button and by Enter only when it is an address", async (typed, sent, accepted) => {
    serveAddresses(addresses(2))
    renderList()
    await waitFor(() => expect(rows()).toHaveLength(2))
    fireEvent.change(field(), { target: { value: typed } })
    expect((addButton() as HTMLButtonElement).disabled).toBe(!accepted)
    fireEvent.keyDown(field(), { key: "Enter" })
    if (accepted) {
      await waitFor(() => expect(rows()).toHaveLength(3))
      expect(fake.callsOf("add_inbound_address")).toEqual([{ p_email: sent }])
      expect((field() as HTMLInputElement).value).toBe("")
    } else {
      await new Promise((r) => setTimeout(r, 20))
      expect(fake.callsOf("add_inbound_address")).toEqual([])
      expect((field() as HTMLInputElement).value).toBe(typed)
    }
  })

  it("shows a refused add without its code and keeps the typed text and the list", async () => {
    serveAddresses(addresses(1))
    fake.onRpc(() => failure("ADDRESS_TAKEN: this address is registered by another account", "23505"))
    renderList()
    await waitFor(() => expect(rows()).toHaveLength(1))
    fireEvent.change(field(), { target: { value: "taken@example.com" } })
    fireEvent.click(addButton())
    expect(await screen.findByText("this address is registered by another account")).toBeTruthy()
    expect(screen.queryByText(/ADDRESS_TAKEN/)).toBeNull()
    expect((field() as HTMLInputElement).value).toBe("taken@example.com")
    expect(rows()).toHaveLength(1)
  })
})
