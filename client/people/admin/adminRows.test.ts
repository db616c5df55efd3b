import { describe, expect, it } from "vitest"
import { adminSummary, approvalLocked, figure, userLabel, type AdminUsageRow } from "./adminRows"

function row(over: Partial<AdminUsageRow>): AdminUsageRow {
  return {
    user_id: "u",
    display_name: null,
    email: null,
    is_admin: false,
    approved: true,
    owned_items: 0,
    billable_bytes: 0,
    file_bytes: 0,
    file_count: 0,
    dl_bytes: 0,
    dl_count: 0,
    created_at: null,
    last_sign_in_at: null,
    last_action_at: null,
    ...over,
  }
}

describe("user label", () => {
  it.each<[string | null, string | null, string]>([
    ["Alice Smith", "alice@example.com", "Alice Smith"],
    [null, "alice@example.com", "alice@example.com"],
    ["", "alice@example.com", "alice@example.com"],
    [null, null, "—"],
    ["", "", "—"],
  ])("%j / %j", (display_name, email, label) => {
    expect(userLabel({ display_name, email })).toBe(label)
  })
})

describe("figures", () => {
  it.each<[unknown, number]>([
    [1536, 1536],
    // beyond 2^53 the text rounds like the number would
    ["9007199254740993", 9007199254740992],
    ["", 0],
    [null, 0],
    [undefined, 0],
    ["many", 0],
  ])("%j", (v, n) => {
    expect(figure(v)).toBe(n)
  })
})

describe("summary", () => {
  it.each<[string, AdminUsageRow[], { count: number; billable: number; dl: number }]>([
    ["no rows", [], { count: 0, billable: 0, dl: 0 }],
    [
      "sums of billable and downloaded bytes over every row",
      [
        row({ billable_bytes: 1024, dl_bytes: 10 }),
        row({ billable_bytes: "2048", dl_bytes: null }),
        row({ billable_bytes: null, dl_bytes: "5" }),
      ],
      { count: 3, billable: 3072, dl: 15 },
    ],
  ])("%s", (_, rows, summary) => {
    expect(adminSummary(rows)).toEqual(summary)
  })
})

describe("approval switch", () => {
  it.each<[boolean, boolean, boolean]>([
    // administrator, a change running -> locked
    [false, false, false],
    [false, true, true],
    [true, false, true],
    [true, true, true],
  ])("admin %s, changing %s", (is_admin, changing, locked) => {
    expect(approvalLocked(row({ is_admin }), changing)).toBe(locked)
  })
})
