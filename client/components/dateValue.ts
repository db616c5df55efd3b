// Conversions between stored date texts and the local date values DateField edits.

const DATE_ONLY = /^(\d{4})-(\d{2})-(\d{2})$/

/** "yyyy-MM-dd" (a local calendar day) or an ISO 8601 instant; empty or unreadable text is no value. */
export function parseDateValue(text: string | null | undefined): Date | null {
  if (!text) return null
  const s = text.trim()
  if (!s) return null
  const m = DATE_ONLY.exec(s)
  if (m) {
    const y = Number(m[1])
    const mo = Number(m[2]) - 1
    const d = Number(m[3])
    const date = new Date(y, mo, d)
    // new Date rolls 2026-02-31 over into March; such a text is not a date.
    if (date.getFullYear() !== y || date.getMonth() !== mo || date.getDate() !== d) return null
    return date
  }
  const date = new Date(s)
  return Number.isNaN(date.getTime()) ? null : date
}

const pad = (n: number, width = 2) => String(n).padStart(width, "0")

/** The local calendar day of a date as "yyyy-MM-dd"; "" for no value or an invalid date. */
export function formatDateOnly(date: Date | null | undefined): string {
  if (!date || Number.isNaN(date.getTime())) return ""
  return `${pad(date.getFullYear(), 4)}-${pad(date.getMonth() + 1)}-${pad(date.getDate())}`
}
