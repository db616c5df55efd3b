import { describe, expect, it } from "vitest"
import type { ReceivedShare } from "./mobileBridge"
import { admitFiles, onSharedFiles, setSharedFiles, takeSharedFiles } from "./sharedFiles"
import { receiveShare, type ShareSource } from "./sharedIn"

const PDF = btoa("%PDF-1.4 tiny")

function source(share: ReceivedShare | null | Error, files: Record<string, string | Error> = {}) {
  const reads: string[] = []
  const src: ShareSource = {
    check: () => (share instanceof Error ? Promise.reject(share) : Promise.resolve(share)),
    read: (path) => {
      reads.push(path)
      const data = files[path]
      if (data instanceof Error) return Promise.reject(data)
      return Promise.resolve({ data })
    },
  }
  return { src, reads }
}

describe("receiving a share", () => {
  const nothing: [string, ReceivedShare | null | Error][] = [
    ["the plug-in fails", new Error("no plug-in")],
    ["nothing was shared", null],
    ["a share without an address", { title: "x", type: "text/plain", url: "" }],
    ["only a web link", { title: "site", type: "text/plain", url: "https://example.com/a.pdf" }],
  ]
  it.each(nothing)("%s: no files, nothing read", async (_name, share) => {
    const { src, reads } = source(share)
    expect(await receiveShare(src, new Set())).toBeNull()
    expect(reads).toEqual([])
  })

  it("reads the entry and its additional files at their decoded paths, with names and types", async () => {
    const { src, reads } = source(
      {
        title: "Report one.pdf",
        type: "application/pdf",
        url: "file:///cache/Report%20one.pdf",
        additionalItems: [
          { title: null, type: null, url: "file:///cache/blob" },
          { title: "link", type: "text/plain", url: "https://example.com" },
          { title: "broken.png", type: "image/png", url: "file:///cache/broken.png" },
          { title: "empty.txt", type: "text/plain", url: "file:///cache/empty.txt" },
        ],
      },
      {
        "file:///cache/Report one.pdf": PDF,
        "file:///cache/blob": btoa("\x00\x01\xff"),
        "file:///cache/broken.png": new Error("gone"),
        "file:///cache/empty.txt": "",
      },
    )
    const files = await receiveShare(src, new Set())
    expect(reads).toEqual([
      "file:///cache/Report one.pdf",
      "file:///cache/blob",
      "file:///cache/broken.png",
      "file:///cache/empty.txt",
    ])
    expect(files?.map((f) => [f.name, f.type, f.size])).toEqual([
      ["Report one.pdf", "application/pdf", 13],
      ["file", "application/octet-stream", 3],
    ])
    expect(await files![0].text()).toBe("%PDF-1.4 tiny")
    expect([...new Uint8Array(await files![1].arrayBuffer())]).toEqual([0, 1, 255])
  })

  it("the same share is taken once per run; a new set of taken shares (a restart) takes it again", async () => {
    const share = {
      title: "a.pdf",
      type: "application/pdf",
      url: "file:///a.pdf",
      additionalItems: [{ title: "b.pdf", type: "application/pdf", url: "file:///b.pdf" }],
    }
    const { src } = source(share, { "file:///a.pdf": PDF, "file:///b.pdf": PDF })
    const taken = new Set<string>()
    expect(await receiveShare(src, taken)).toHaveLength(2)
    expect(await receiveShare(src, taken)).toBeNull()
    expect(await receiveShare(src, new Set())).toHaveLength(2)
  })

  it("a share whose files cannot be read gives nothing", async () => {
    const { src } = source({ title: "a", type: "x/y", url: "file:///a" }, { "file:///a": new Error("denied") })
    expect(await receiveShare(src, new Set())).toBeNull()
  })
})

describe("waiting shared files", () => {
  it("listeners hear every new list; taking empties it", () => {
    const heard: number[] = []
    const stop = onSharedFiles((files) => heard.push(files.length))
    setSharedFiles([new File(["a"], "a"), new File(["b"], "b")])
    stop()
    setSharedFiles([new File(["c"], "c")])
    expect(heard).toEqual([2])
    expect(takeSharedFiles().map((f) => f.name)).toEqual(["c"])
    expect(takeSharedFiles()).toEqual([])
  })

  const big = (name: string) => {
    const f = new File(["x"], name)
    Object.defineProperty(f, "size", { value: 60 * 1024 * 1024 })
    return f
  }
  const many = (n: number, prefix = "f") => Array.from({ length: n }, (_, i) => new File(["x"], `${prefix}${i}`))

  const cases: [string, File[], File[], number, string[], boolean][] = [
    ["a few files join", many(2, "a"), many(3, "b"), 5, [], false],
    ["25 files keep the first 20", [], many(25), 20, [], true],
    ["an oversized file is named and left out", [], [many(1)[0], big("movie.mp4")], 1, ["movie.mp4"], false],
    [
      "a full list takes no more, but still names the oversized",
      many(20),
      [big("huge.bin"), ...many(1, "z")],
      20,
      ["huge.bin"],
      true,
    ],
  ]
  it.each(cases)("%s", (_name, current, incoming, count, tooLarge, tooMany) => {
    const r = admitFiles(current, incoming)
    expect(r.files).toHaveLength(count)
    expect(r.files.slice(0, current.length)).toEqual(current)
    expect(r.tooLarge).toEqual(tooLarge)
    expect(r.tooMany).toBe(tooMany)
  })
})
