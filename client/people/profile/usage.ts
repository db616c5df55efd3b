// Own usage figures as the profile page shows them.

export interface UsageStats {
  owned_items: number
  file_count: number
  file_bytes: number
  billable_bytes: number
}

function count(v: unknown): number {
  const n = typeof v === "string" ? Number(v) : v
  return typeof n === "number" && Number.isFinite(n) ? n : 0
}

/** The usage row with every missing or unreadable figure as 0. */
export function usageFromRow(row: Partial<Record<keyof UsageStats, unknown>> | null): UsageStats {
  return {
    owned_items: count(row?.owned_items),
    file_count: count(row?.file_count),
    file_bytes: count(row?.file_bytes),
    billable_bytes: count(row?.billable_bytes),
  }
}
