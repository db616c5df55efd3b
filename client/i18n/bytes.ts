import { t, tList } from "./i18n"

// Unit index for a byte count: powers of 1024, clamped to the last unit given.
function unitIndex(bytes: number, units: readonly string[]): number {
  const n = Math.floor(Math.log(bytes) / Math.log(1024))
  return Math.max(0, Math.min(units.length - 1, n))
}

// Counts that are not positive numbers (0, null from an empty sum, NaN) take
// the zero form rather than printing "NaN undefined".
function isPositive(bytes: unknown): bytes is number {
  return typeof bytes === "number" && bytes > 0 && Number.isFinite(bytes)
}

/** Profile storage figures: "0 B", "2 KB", "1.5 MB", "1.25 GB". */
export function formatBytes(
  bytes: number | null | undefined,
  units: readonly string[] = tList("common.byteUnits"),
): string {
  if (!isPositive(bytes)) return `0 ${units[0] ?? ""}`.trimEnd()
  const n = unitIndex(bytes, units)
  const decimals = n >= 3 ? 2 : n === 2 ? 1 : 0
  return `${(bytes / 1024 ** n).toFixed(decimals)} ${units[n]}`
}

/** Administration figures: "0", "2 KB", "2 MB", "1.25 GB". */
export function formatBytesAdmin(
  bytes: number | null | undefined,
  units: readonly string[] = tList("pg.admin.units"),
): string {
  if (!isPositive(bytes)) return "0"
  const n = unitIndex(bytes, units)
  const decimals = n >= 3 ? 2 : 0
  return `${(bytes / 1024 ** n).toFixed(decimals)} ${units[n]}`
}

/** Files chosen for upload: kilobytes below one megabyte, else megabytes. */
export function formatFileSize(bytes: number | null | undefined): string {
  const b = isPositive(bytes) ? bytes : 0
  if (b < 1048576) return `${(b / 1024).toFixed(0)} ${t("ui.file.unitKB")}`
  return `${(b / 1048576).toFixed(1)} ${t("ui.file.unitMB")}`
}
