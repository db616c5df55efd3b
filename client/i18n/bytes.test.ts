import { afterEach, describe, expect, it } from "vitest"
import { formatBytes, formatBytesAdmin, formatFileSize } from "./bytes"
import { changeLanguage, getLanguage } from "./i18n"

const UNITS = ["B", "KB", "MB", "GB", "TB", "PB"]
const ADMIN = ["B", "KB", "MB", "GB", "TB"]
const KB = 1024
const MB = KB * 1024
const GB = MB * 1024
const TB = GB * 1024
const PB = TB * 1024

describe("byte sizes", () => {
  it.each<[number | null, string, string, string]>([
    // bytes, formatBytes, formatBytesAdmin, formatFileSize
    [0, "0 B", "0", "0 KB"],
    [512, "512 B", "512 B", "1 KB"],
    [1023, "1023 B", "1023 B", "1 KB"],
    [1536, "2 KB", "2 KB", "2 KB"],
    [1572864, "1.5 MB", "2 MB", "1.5 MB"],
    [1.25 * GB, "1.25 GB", "1.25 GB", "1280.0 MB"],
    [3 * TB, "3.00 TB", "3.00 TB", "3145728.0 MB"],
    [2 * PB, "2.00 PB", "2048.00 TB", "2147483648.0 MB"],
    // past the last unit: stays in the last unit
    [5000 * PB, "5000.00 PB", "5120000.00 TB", "5368709120000.0 MB"],
    // an empty sum or a broken count is written as zero
    [null, "0 B", "0", "0 KB"],
    [Number.NaN, "0 B", "0", "0 KB"],
    [-10, "0 B", "0", "0 KB"],
  ])("%d bytes", (bytes, plain, admin, file) => {
    expect(formatBytes(bytes, UNITS)).toBe(plain)
    expect(formatBytesAdmin(bytes, ADMIN)).toBe(admin)
    expect(formatFileSize(bytes)).toBe(file)
  })
})

describe("units from the dictionaries", () => {
  const initial = getLanguage()
  afterEach(() => changeLanguage(initial))

  it.each([
    ["en", "1.5 MB", "2 MB", "1.5 MB", "0 B"],
    ["ru", "1.5 МБ", "2 МБ", "1.5 МБ", "0 Б"],
    ["es", "1.5 MB", "2 MB", "1.5 MB", "0 B"],
  ])("%s", (lang, plain, admin, file, zero) => {
    changeLanguage(lang)
    expect(formatBytes(1572864)).toBe(plain)
    expect(formatBytesAdmin(1572864)).toBe(admin)
    expect(formatFileSize(1572864)).toBe(file)
    expect(formatBytes(0)).toBe(zero)
  })
})
