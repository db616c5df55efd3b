import { createHash } from "node:crypto"
import { describe, expect, it } from "vitest"
import { sha256, sha256OfBlob, SLICE_BYTES } from "./sha256"

function bytes(n: number): Uint8Array {
  const out = new Uint8Array(n)
  for (let i = 0; i < n; i++) out[i] = (i * 131 + (i >> 7)) & 0xff
  return out
}
const reference = (b: Uint8Array) => createHash("sha256").update(b).digest("hex")

describe("sha256", () => {
  it("gives the empty content's digest", () => {
    expect(sha256().hex()).toBe("e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855")
  })

  // Lengths around the padding edges (55/56 bytes fit one block, 64 needs two).
  it.each([1, 55, 56, 63, 64, 65, 119, 120, 128, 1000, 70_001])("matches the reference for %i bytes", (n) => {
    const b = bytes(n)
    expect(sha256OfOne(b)).toBe(reference(b))
  })

  it.each([
    ["byte by byte", 1],
    ["in 7-byte pieces", 7],
    ["in 63-byte pieces", 63],
    ["in 100-byte pieces", 100],
  ])("gives the same digest fed %s", (_, piece) => {
    const b = bytes(1031)
    const h = sha256()
    for (let at = 0; at < b.length; at += piece) h.update(b.subarray(at, at + piece))
    expect(h.hex()).toBe(reference(b))
  })

  it("reads a blob larger than one slice in slices", async () => {
    const b = bytes(SLICE_BYTES + 12_345)
    expect(await sha256OfBlob(new Blob([b as BlobPart]))).toBe(reference(b))
  })

  it("stops when aborted", async () => {
    const stop = new AbortController()
    stop.abort()
    await expect(sha256OfBlob(new Blob([bytes(10) as BlobPart]), stop.signal)).rejects.toThrow()
  })
})

function sha256OfOne(b: Uint8Array): string {
  const h = sha256()
  h.update(b)
  return h.hex()
}
