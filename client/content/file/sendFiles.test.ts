import { afterEach, describe, expect, it, vi } from "vitest"
vi.mock("../../data/backend", () => ({ backend: {} }))

import { filesToSend, sendFiles, type SendSource } from "./sendFiles"

const rows = [
  { item_id: "p", storage_path: "u/1-report.pdf", mime: "application/pdf", original_filename: "report.pdf" },
  { item_id: "n", storage_path: "u/2-x", mime: null, original_filename: null },
  { item_id: "gone", storage_path: null, mime: null, original_filename: "old.txt" },
]

function source(links: Record<string, string | null> = {}): SendSource & { fetched: string[] } {
  const fetched: string[] = []
  return {
    fetched,
    details: (ids) => Promise.resolve(rows.filter((r) => ids.includes(r.item_id))),
    links: (paths) => Promise.resolve(paths.map((p) => (p in links ? links[p] : `https://s/${p}`))),
    fetchFile: (url, name, mime) => {
      fetched.push(url)
      return Promise.resolve(new File(["x"], name, { type: mime ?? "application/octet-stream" }))
    },
  }
}

afterEach(() => vi.restoreAllMocks())

describe("files to send", () => {
  it("fetches each chosen file under its stored name and type, in the order chosen", async () => {
    const src = source()
    const files = await filesToSend(["n", "p"], src)
    expect(files.map((f) => [f.name, f.type])).toEqual([
      ["file", "application/octet-stream"],
      ["report.pdf", "application/pdf"],
    ])
    expect(src.fetched).toEqual(["https://s/u/2-x", "https://s/u/1-report.pdf"])
  })

  it.each<[string, string[], Record<string, string | null>, string]>([
    ["a file without stored content", ["p", "gone"], {}, "no link for “old.txt”"],
    ["a path the store gave no link for", ["p"], { "u/1-report.pdf": null }, "no link for “report.pdf”"],
    ["an id with no file behind it", ["missing"], {}, "no link for “missing”"],
  ])("fails on %s", async (_, ids, links, message) => {
    await expect(filesToSend(ids, source(links))).rejects.toThrow(message)
  })
})

describe("send through the share sheet", () => {
  it.each<[string, () => Promise<void>, boolean, boolean]>([
    ["taken", () => Promise.resolve(), true, false],
    ["dismissed by the user", () => Promise.reject(new DOMException("no", "AbortError")), false, false],
    ["refused by the platform", () => Promise.reject(new DOMException("no", "NotAllowedError")), false, true],
  ])("sheet %s", async (_, share, sent, logged) => {
    const shared = vi.fn(share)
    Object.defineProperty(navigator, "share", { value: shared, configurable: true })
    const log = vi.spyOn(console, "error").mockImplementation(() => {})
    expect(await sendFiles(["p"], "Files", source())).toBe(sent)
    expect(shared).toHaveBeenCalledWith({ files: [expect.any(File)], title: "Files" })
    expect(log).toHaveBeenCalledTimes(logged ? 1 : 0)
  })
})
