export type Priority = 1 | 2 | 3

export const PRIORITY_LOW: Priority = 1
export const PRIORITY_NORMAL: Priority = 2
export const PRIORITY_HIGH: Priority = 3

/** A missing or unknown priority counts as normal. */
export function normalPriority(p: number | null | undefined): Priority {
  return p === 1 || p === 3 ? p : 2
}

/** Pressing one end sets it, pressing it again returns to normal; never no priority. */
export function nextPriority(current: number | null | undefined, pressed: "high" | "low"): Priority {
  const p = normalPriority(current)
  if (pressed === "high") return p === 3 ? 2 : 3
  return p === 1 ? 2 : 1
}
