// What the administration page makes of the rows of every account.

export interface AdminUsageRow {
  user_id: string
  display_name: string | null
  email: string | null
  is_admin: boolean
  approved: boolean
  owned_items: number | string | null
  billable_bytes: number | string | null
  file_bytes: number | string | null
  file_count: number | string | null
  dl_bytes: number | string | null
  dl_count: number | string | null
  created_at: string | null
  last_sign_in_at: string | null
  last_action_at: string | null
}

export const NO_VALUE = "—"

/** A figure as a number; bigint sums may come as text, and a missing one counts as 0. */
export function figure(v: unknown): number {
  const n = typeof v === "string" && v.trim() !== "" ? Number(v) : v
  return typeof n === "number" && Number.isFinite(n) ? n : 0
}

/** The display name, else the e-mail, else a dash. */
export function userLabel(row: Pick<AdminUsageRow, "display_name" | "email">): string {
  return row.display_name || row.email || NO_VALUE
}

export interface AdminSummary {
  count: number
  billable: number
  dl: number
}

export function adminSummary(rows: readonly AdminUsageRow[]): AdminSummary {
  let billable = 0
  let dl = 0
  for (const r of rows) {
    billable += figure(r.billable_bytes)
    dl += figure(r.dl_bytes)
  }
  return { count: rows.length, billable, dl }
}

/** Administrators stay approved, and one change runs at a time. */
export function approvalLocked(row: Pick<AdminUsageRow, "is_admin">, changing: boolean): boolean {
  return row.is_admin === true || changing
}
