import { QueryClient, QueryClientProvider } from "@tanstack/react-query"
import { cleanup, configure, fireEvent, render, screen, waitFor, within } from "@testing-library/react"
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest"
import { changeLanguage } from "../../i18n"
import type { AdminUsageRow } from "../admin/adminRows"
import { failure, fake, ok, resetFake, type Answer } from "../../testing/fakeBackend"

vi.mock("../../data/backend", async () => ({ backend: (await import("../../testing/fakeBackend")).fake.backend }))

import { AdminPage } from "./AdminPage"

// Rendering the component set in jsdom is slow on a busy machine.
configure({ asyncUtilTimeout: 10_000 })
vi.setConfig({ testTimeout: 60_000 })

const ADMIN: AdminUsageRow = {
  user_id: "a1",
  display_name: "The Administrator",
  email: "admin@example.com",
  is_admin: true,
  approved: true,
  owned_items: 12,
  billable_bytes: 1024,
  file_bytes: 2048,
  file_count: 2,
  dl_bytes: 10,
  dl_count: 1,
  created_at: "2026-01-05T10:00:00Z",
  last_sign_in_at: "2026-02-01T08:30:00Z",
  last_action_at: null,
}
const WAITING: AdminUsageRow = {
  ...ADMIN,
  user_id: "w1",
  display_name: null,
  email: "wait@example.com",
  is_admin: false,
  approved: false,
  owned_items: 0,
  billable_bytes: "2048",
  file_bytes: 0,
  file_count: 0,
  dl_bytes: "5",
  dl_count: 0,
  last_sign_in_at: null,
}

function serve(answer: AdminUsageRow[] | Answer, approve: (user: string, approved: boolean) => Answer = () => ok()) {
  // The server's own copy, so approvals never leak into the next test's rows.
  const rows = Array.isArray(answer) ? answer.map((r) => ({ ...r })) : answer
  fake.state.tables.user_prefs = []
  fake.onRpc((name, body) => {
    if (name === "admin_usage_stats") return Array.isArray(rows) ? ok(rows.map((r) => ({ ...r }))) : rows
    if (name === "set_user_approved" && Array.isArray(rows)) {
      const answer = approve(String(body.p_user), body.p_approved === true)
      if (answer.error === null) {
        const row = rows.find((r) => r.user_id === body.p_user)
        if (row) row.approved = body.p_approved === true
      }
      return answer
    }
    return failure(`unexpected call of ${name}`)
  })
}

function renderPage() {
  const client = new QueryClient({ defaultOptions: { queries: { retry: false } } })
  return render(
    <QueryClientProvider client={client}>
      <AdminPage />
    </QueryClientProvider>,
  )
}

// Each switch is named after what it grants and whom.
const switchOf = (label: string) => screen.getByRole<HTMLInputElement>("switch", { name: `Approved: ${label}` })
const rowOf = (label: string) => within(switchOf(label).closest('[data-testid="admin-user"]') as HTMLElement)

beforeEach(() => {
  resetFake()
  changeLanguage("en")
})
afterEach(cleanup)

describe("the administration page", () => {
  it("lists every account with its figures, roles and a summary", async () => {
    serve([WAITING, ADMIN])
    renderPage()
    await screen.findByText("Total: 2 users · 3 KB billable · downloaded 15 B in 30d")
    expect(screen.getAllByTestId("admin-user").map((r) => within(r).getAllByText(/\S/)[0].textContent)).toEqual([
      "wait@example.com",
      "The Administrator",
    ])
    const admin = rowOf("The Administrator")
    expect(admin.getByText("admin")).toBeTruthy()
    expect(admin.queryByText("moderation")).toBeNull()
    expect(admin.getByText(/^12 items · 1 KB/)).toBeTruthy()
    expect(admin.getByText("(of 2 KB, 2 files)")).toBeTruthy()
    expect(admin.getByText(/↓ 10 B \/ 1 in 30d/)).toBeTruthy()
    expect(admin.getByText(/active —$/)).toBeTruthy()

    const waiting = rowOf("wait@example.com")
    expect(waiting.getByText("moderation")).toBeTruthy()
    expect(waiting.getByText(/signed in — · active —$/)).toBeTruthy()
  })

  it.each<[string, AdminUsageRow, boolean, boolean]>([
    // account, shown as approved, switch locked
    ["an administrator", ADMIN, true, true],
    ["an account waiting for approval", WAITING, false, false],
    ["an approved user", { ...WAITING, user_id: "u2", email: "user@example.com", approved: true }, true, false],
  ])("the switch of %s", async (_, row, checked, locked) => {
    serve([row])
    renderPage()
    const label = row.display_name ?? row.email!
    await waitFor(() => expect(switchOf(label).checked).toBe(checked))
    expect(switchOf(label).disabled).toBe(locked)
  })

  it.each<[string, AdminUsageRow, string | null]>([
    [
      "a named account waiting for approval shows its address too",
      { ...WAITING, display_name: "Newcomer" },
      "wait@example.com",
    ],
    ["an account known only by its address shows it once", WAITING, null],
  ])("%s", async (_, row, shownEmail) => {
    serve([row])
    renderPage()
    const label = row.display_name ?? row.email!
    await waitFor(() => expect(switchOf(label)).toBeTruthy())
    expect(rowOf(label).queryByTestId("admin-user-email")?.textContent ?? null).toBe(shownEmail)
    expect(rowOf(label).getAllByText("wait@example.com")).toHaveLength(1)
    // The switch's visible label says what it does.
    expect(rowOf(label).getByText("Approved")).toBeTruthy()
  })

  it("approves a waiting account and shows the state read back", async () => {
    serve([WAITING, ADMIN])
    renderPage()
    await waitFor(() => expect(switchOf("wait@example.com").checked).toBe(false))
    fireEvent.click(switchOf("wait@example.com"))
    await waitFor(() => expect(switchOf("wait@example.com").checked).toBe(true))
    expect(fake.callsOf("set_user_approved")).toEqual([{ p_user: "w1", p_approved: true }])
    expect(rowOf("wait@example.com").queryByText("moderation")).toBeNull()
  })

  it("shows a refused approval in red and keeps the switch as the server has it", async () => {
    serve([WAITING], () => failure("FORBIDDEN: administrators only", "42501"))
    renderPage()
    await waitFor(() => expect(switchOf("wait@example.com").disabled).toBe(false))
    fireEvent.click(switchOf("wait@example.com"))
    expect((await screen.findByRole("alert")).textContent).toBe("administrators only")
    await waitFor(() => expect(switchOf("wait@example.com").disabled).toBe(false))
    expect(switchOf("wait@example.com").checked).toBe(false)
  })

  it.each<[string, AdminUsageRow[] | Answer, string]>([
    ["a caller who is no administrator", failure("FORBIDDEN: administrators only", "42501"), "administrators only"],
    ["no accounts at all", [], "No users."],
  ])("with %s", async (_, answer, text) => {
    serve(answer)
    renderPage()
    expect(await screen.findByText(text)).toBeTruthy()
    expect(screen.queryAllByTestId("admin-user")).toEqual([])
  })
})
