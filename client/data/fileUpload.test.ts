import { createHash } from "node:crypto"
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest"

const remove = vi.fn(async (_paths: string[]) => ({ data: [], error: null }))
const callRpcValue = vi.fn()
vi.mock("./backend", () => ({
  backend: {
    auth: { getSession: async () => ({ data: { session: { access_token: "tok", user: { id: "u1" } } } }) },
    storage: { from: () => ({ remove }) },
    from: () => ({ select: () => ({ eq: () => ({ maybeSingle: async () => ({ data: { variant_id: "v1" } }) }) }) }),
  },
}))
vi.mock("./rpc", async (actual) => ({
  ...(await actual<typeof import("./rpc")>()),
  callRpcValue: (...a: unknown[]) => callRpcValue(...a),
  callRpc: vi.fn(),
}))

const { isCancelled, newStoragePath, PIECE_BYTES, replaceFileContent, safeName, uploadFile } =
  await import("./fileUpload")

interface Sent {
  method: string
  url: string
  headers: Record<string, string>
  body: unknown
}
type Answer = { status: number; headers?: Record<string, string> } | "drop" | "hang"

/** Requests go to `answer`; the fake reports the whole body as sent before answering. */
let answer: (r: Sent) => Answer
let sent: Sent[]

class FakeXhr {
  upload: { onprogress: ((e: { loaded: number }) => void) | null } = { onprogress: null }
  onload: (() => void) | null = null
  onerror: (() => void) | null = null
  onabort: (() => void) | null = null
  status = 0
  responseText = ""
  private req: Sent = { method: "", url: "", headers: {}, body: null }
  private answered: Record<string, string> = {}
  open(method: string, url: string) {
    this.req = { method, url, headers: {}, body: null }
  }
  setRequestHeader(k: string, v: string) {
    this.req.headers[k] = v
  }
  getResponseHeader(n: string) {
    return this.answered[n.toLowerCase()] ?? null
  }
  abort() {
    this.onabort?.()
  }
  send(body: unknown) {
    this.req.body = body
    sent.push(this.req)
    const a = answer(this.req)
    if (a === "hang") return
    setTimeout(() => {
      if (a === "drop") return this.onerror?.()
      const size = body instanceof Blob ? body.size : body instanceof Uint8Array ? body.length : 0
      this.upload.onprogress?.({ loaded: size })
      this.status = a.status
      this.answered = a.headers ?? {}
      this.onload?.()
    }, 0)
  }
}

const STORE_OK = (r: Sent): Answer => (r.method === "POST" ? { status: 200 } : { status: 500 })

beforeEach(() => {
  sent = []
  answer = STORE_OK
  remove.mockClear()
  callRpcValue.mockReset()
  vi.stubGlobal("XMLHttpRequest", FakeXhr)
})
afterEach(() => vi.unstubAllGlobals())

const file = (content: string | Uint8Array, name = "doc.pdf") =>
  new File([content as BlobPart], name, { type: "application/pdf" })
const hex = (b: string | Uint8Array) => createHash("sha256").update(b).digest("hex")

describe("storage names", () => {
  const long = `${"a/b\"c'd 🙂".repeat(30)}.pdf`
  it.each([
    ["report.pdf", "report.pdf"],
    ["Отчёт за год (итог).pdf", "_.pdf"],
    ["a  b//c", "a_b_c"],
    [long, safeName(long)],
  ])("makes %j safe", (name, want) => {
    const got = safeName(name)
    expect(got).toBe(want)
    expect(got).toMatch(/^[A-Za-z0-9_.-]{0,80}$/)
  })

  it("cuts a 300-character name with slashes, quotes and emoji to 80 safe characters", () => {
    const name = `${"x/\"'🙂".repeat(60)}`.slice(0, 300)
    expect(safeName(name)).toHaveLength(80)
    const p = newStoragePath("u1", name)
    expect(p.split("/")).toHaveLength(2)
    expect(p).toMatch(/^u1\/[0-9a-f-]{36}-[A-Za-z0-9_.-]{80}$/)
  })
})

describe("uploading", () => {
  it("records the digest of the content and a name the backend accepts", async () => {
    callRpcValue.mockResolvedValueOnce("item-1")
    const name = `${"é".repeat(300)}.pdf`
    const r = await uploadFile(file("hello", name), "  Title  ")
    expect(r).toEqual({ id: "item-1", variantId: "v1", mime: "application/pdf" })
    const [proc, params] = callRpcValue.mock.calls[0]
    expect(proc).toBe("create_file")
    expect(params).toMatchObject({ p_sha256: hex("hello"), p_size_bytes: 5, p_title: "Title" })
    expect([...params.p_original_filename]).toHaveLength(255)
    expect(remove).not.toHaveBeenCalled()
  })

  it.each([
    // what fails, whether an object was stored and must go, whether the item was asked for
    ["the item cannot be made", () => callRpcValue.mockRejectedValueOnce(new Error("INVALID_ARGUMENT: no")), true],
    ["the storage refuses", () => (answer = () => ({ status: 400 })), false],
    ["the connection drops", () => (answer = () => "drop"), false],
  ])("leaves nothing stored when %s", async (_, arrange, stored) => {
    arrange()
    await expect(uploadFile(file("x"), null)).rejects.toThrow()
    const path = sent[0].url.split("/object/files/")[1].split("/").map(decodeURIComponent).join("/")
    expect(path).toMatch(/^u1\/[0-9a-f-]{36}-doc\.pdf$/)
    expect(remove.mock.calls).toEqual(stored ? [[[path]]] : [])
    expect(callRpcValue).toHaveBeenCalledTimes(stored ? 1 : 0)
  })

  it("a cancelled upload makes no item and removes what may have been stored", async () => {
    answer = () => "hang"
    const stop = new AbortController()
    const running = uploadFile(file("x"), null, undefined, { signal: stop.signal })
    await vi.waitFor(() => expect(sent).toHaveLength(1))
    stop.abort()
    const e = await running.catch((x: unknown) => x)
    expect(isCancelled(e)).toBe(true)
    expect(callRpcValue).not.toHaveBeenCalled()
    expect(remove).toHaveBeenCalledTimes(1)
  })

  it("refuses files over 50 MB before sending anything", async () => {
    const big = { name: "big.bin", size: 50 * 1024 * 1024 + 1, type: "" } as File
    await expect(uploadFile(big, null)).rejects.toThrow("FILE_TOO_LARGE")
    expect(sent).toHaveLength(0)
  })
})

describe("replacing", () => {
  it.each([
    [true, 1],
    [false, 0],
  ])("reused=%s removes the upload %i time(s)", async (reused, removals) => {
    callRpcValue.mockResolvedValueOnce([{ reused, variant_id: "v2", ordinal: 2, version: 3 }])
    expect(await replaceFileContent("f1", file("same"))).toBe(reused)
    expect(remove).toHaveBeenCalledTimes(removals)
    expect(callRpcValue.mock.calls[0][1]).toMatchObject({ p_file: "f1", p_expected_version: null })
  })

  it("removes the upload when the backend refuses the new content", async () => {
    callRpcValue.mockRejectedValueOnce(new Error("FORBIDDEN: this needs the editor level"))
    await expect(replaceFileContent("f1", file("new"))).rejects.toThrow("FORBIDDEN")
    expect(remove).toHaveBeenCalledTimes(1)
  })
})

describe("large contents in pieces", () => {
  const bytes = new Uint8Array(PIECE_BYTES * 2 + 1000)
  for (let i = 0; i < bytes.length; i += 4096) bytes[i] = i % 251

  it("sends every piece once, resends a dropped one from the server's offset, and hashes the whole", async () => {
    let held = 0
    let dropped = false
    answer = (r): Answer => {
      if (r.method === "POST") return { status: 201, headers: { location: "http://gw/upload/resumable/s1" } }
      if (r.method === "HEAD") return { status: 200, headers: { "upload-offset": String(held) } }
      if (r.method === "PATCH") {
        // The second piece's first attempt is lost on the way.
        if (held === PIECE_BYTES && !dropped) {
          dropped = true
          return "drop"
        }
        held += (r.body as Blob).size
        return { status: 204, headers: { "upload-offset": String(held) } }
      }
      return { status: 405 }
    }
    const progress: number[] = []
    callRpcValue.mockResolvedValueOnce("item-big")
    await uploadFile(file(bytes, "big.bin"), null, (s) => progress.push(s))
    expect(sent.map((r) => r.method)).toEqual(["POST", "PATCH", "PATCH", "HEAD", "PATCH", "PATCH"])
    expect(held).toBe(bytes.length)
    expect(callRpcValue.mock.calls[0][1].p_sha256).toBe(hex(bytes))
    expect(progress.at(-1)).toBe(bytes.length)
  })
})
