// Object storage through the official client: bucket "files", each user
// writing under their own id, signed links, and hostile uploads refused with
// nothing stored.
import { createHash } from "node:crypto"
import { readdirSync } from "node:fs"
import { connect } from "node:net"
import path from "node:path"
import { afterEach, beforeAll, describe, expect, it } from "vitest"
import { approvedAccount, client, DATA_DIR, healthy, KEY, raw, URL_BASE, type Account } from "./env"

let alice: Account
let bob: Account

beforeAll(async () => {
  ;[alice, bob] = await Promise.all([approvedAccount("store-a"), approvedAccount("store-b")])
})

afterEach(async () => {
  expect(await healthy()).toBe(true)
})

const files = (a: Account) => a.client.storage.from("files")
const auth = (a: Account) => ({ apikey: KEY, authorization: `Bearer ${a.accessToken}` })
const objectUrl = (key: string) => `/storage/v1/object/files/${key}`
const storedContents = () => readdirSync(path.join(DATA_DIR, "storage", "objects")).length
const leftovers = () => readdirSync(path.join(DATA_DIR, "storage", "tmp")).length

async function text(a: Account, key: string): Promise<string | null> {
  const { data } = await files(a).download(key)
  return data ? await data.text() : null
}

describe("one user's objects", () => {
  it("uploads a raw body and a form, and gives back the bytes, type and cache control", async () => {
    const key = `${alice.userId}/notes/raw.txt`
    const up = await files(alice).upload(key, Buffer.from("raw body"), {
      contentType: "text/plain",
      cacheControl: "60",
    })
    expect(up.error).toBeNull()
    expect(up.data).toMatchObject({ path: key, fullPath: `files/${key}` })
    expect(up.data?.id).toMatch(/^[0-9a-f-]{36}$/)

    const formKey = `${alice.userId}/notes/form.json`
    const blob = new Blob(['{"a":1}'], { type: "application/json" })
    expect((await files(alice).upload(formKey, blob)).error).toBeNull()

    for (const [k, body, type, cache] of [
      [key, "raw body", "text/plain", "max-age=60"],
      [formKey, '{"a":1}', "application/json", "max-age=3600"],
    ]) {
      const res = await raw(objectUrl(k), { headers: auth(alice) })
      expect(res.status).toBe(200)
      expect(res.headers.get("content-type")).toBe(type)
      expect(res.headers.get("cache-control")).toBe(cache)
      expect(await res.text()).toBe(body)
    }
    expect(await text(alice, key)).toBe("raw body")
  })

  it("takes a large form whose content looks like its own framing", async () => {
    // Line breaks and dashes everywhere, so delimiter candidates straddle reads.
    const content = Buffer.from("\r\n--\r\n-".repeat(200_000) + "end")
    const key = `${alice.userId}/framing.bin`
    const up = await files(alice).upload(key, new Blob([content], { type: "application/octet-stream" }))
    expect(up.error).toBeNull()
    const { data } = await files(alice).download(key)
    expect(Buffer.from(await data!.arrayBuffer()).equals(content)).toBe(true)
  })

  it("refuses a second upload to a path unless asked to replace it; update replaces", async () => {
    const key = `${alice.userId}/versions.txt`
    expect((await files(alice).upload(key, Buffer.from("one"))).error).toBeNull()
    const again = await files(alice).upload(key, Buffer.from("two"))
    expect(again.error).toMatchObject({ status: 409 })
    expect(await text(alice, key)).toBe("one")
    const before = storedContents()
    expect((await files(alice).upload(key, Buffer.from("two"), { upsert: true })).error).toBeNull()
    expect(await text(alice, key)).toBe("two")
    expect((await files(alice).update(key, Buffer.from("three"))).error).toBeNull()
    expect(await text(alice, key)).toBe("three")
    expect(storedContents()).toBe(before) // replaced contents are not left behind
    const missing = await files(alice).update(`${alice.userId}/nowhere.txt`, Buffer.from("x"))
    expect(missing.error).toMatchObject({ status: 404 })
  })

  it("streams an object larger than any request body the REST side takes", async () => {
    const big = Buffer.alloc(24 * 1024 * 1024)
    for (let i = 0; i < big.length; i += 4096) big.writeUInt32LE(i, i)
    const key = `${alice.userId}/big.bin`
    const up = await files(alice).upload(key, big, { contentType: "application/octet-stream" })
    expect(up.error).toBeNull()
    const { data } = await files(alice).download(key)
    const got = Buffer.from(await data!.arrayBuffer())
    expect(got.length).toBe(big.length)
    expect(createHash("sha256").update(got).digest("hex")).toBe(createHash("sha256").update(big).digest("hex"))
  })

  it("answers range requests", async () => {
    const key = `${alice.userId}/range.txt`
    await files(alice).upload(key, Buffer.from("0123456789"))
    for (const [range, status, body, contentRange] of [
      ["bytes=2-5", 206, "2345", "bytes 2-5/10"],
      ["bytes=7-", 206, "789", "bytes 7-9/10"],
      ["bytes=-3", 206, "789", "bytes 7-9/10"],
      ["bytes=0-1,4-5", 200, "0123456789", null],
      ["bytes=10-", 416, null, "bytes */10"],
    ] as const) {
      const res = await raw(objectUrl(key), { headers: { ...auth(alice), range } })
      expect(res.status, range).toBe(status)
      expect(res.headers.get("content-range"), range).toBe(contentRange)
      if (body !== null) expect(await res.text(), range).toBe(body)
    }
  })

  it("tells object info and existence", async () => {
    const key = `${alice.userId}/info.txt`
    await files(alice).upload(key, Buffer.from("12345"), { contentType: "text/csv" })
    const { data, error } = await files(alice).info(key)
    expect(error).toBeNull()
    expect(data).toMatchObject({ name: key, bucketId: "files", size: 5, contentType: "text/csv" })
    expect(data?.lastModified).toBeTruthy()
    expect((await files(alice).exists(key)).data).toBe(true)
    expect((await files(alice).exists(`${alice.userId}/absent.txt`)).data).toBe(false)
  })

  it("lists one level with folders, limit, offset, sort and search", async () => {
    const dir = `${alice.userId}/listing`
    for (const name of ["b.txt", "a.txt", "c.md", "sub/deep.txt"])
      expect((await files(alice).upload(`${dir}/${name}`, Buffer.from(name))).error).toBeNull()
    const names = async (opts: Parameters<ReturnType<typeof files>["list"]>[1]) => {
      const { data, error } = await files(alice).list(dir, opts)
      expect(error).toBeNull()
      return data!.map((e) => e.name)
    }
    expect(await names({})).toEqual(["a.txt", "b.txt", "c.md", "sub"])
    expect(await names({ sortBy: { column: "name", order: "desc" } })).toEqual(["sub", "c.md", "b.txt", "a.txt"])
    expect(await names({ limit: 2, offset: 1 })).toEqual(["b.txt", "c.md"])
    expect(await names({ search: "txt" })).toEqual(["a.txt", "b.txt"])
    const { data } = await files(alice).list(dir)
    expect(data!.find((e) => e.name === "sub")?.id).toBeNull()
    expect(data!.find((e) => e.name === "a.txt")?.metadata).toMatchObject({ size: 5, mimetype: expect.any(String) })
  })

  it("moves and copies; a copy outlives its original", async () => {
    const a = `${alice.userId}/mv/a.txt`
    await files(alice).upload(a, Buffer.from("moving"))
    expect((await files(alice).move(a, `${alice.userId}/mv/b.txt`)).error).toBeNull()
    expect(await text(alice, a)).toBeNull()
    expect(await text(alice, `${alice.userId}/mv/b.txt`)).toBe("moving")
    const copied = await files(alice).copy(`${alice.userId}/mv/b.txt`, `${alice.userId}/mv/c.txt`)
    expect(copied.error).toBeNull()
    expect(copied.data?.path).toBe(`files/${alice.userId}/mv/c.txt`)
    await files(alice).remove([`${alice.userId}/mv/b.txt`])
    expect(await text(alice, `${alice.userId}/mv/c.txt`)).toBe("moving")
    const onto = await files(alice).move(`${alice.userId}/mv/c.txt`, `${alice.userId}/versions.txt`)
    expect(onto.error).toMatchObject({ status: 409 })
  })

  it("signs links, one and many, that work without a key until they expire", async () => {
    const keys = [`${alice.userId}/signed/1.txt`, `${alice.userId}/signed/2 two.txt`]
    for (const k of keys) await files(alice).upload(k, Buffer.from(k))
    const one = await files(alice).createSignedUrl(keys[0], 60)
    expect(one.error).toBeNull()
    const res = await fetch(one.data!.signedUrl)
    expect(await res.text()).toBe(keys[0])
    const ranged = await fetch(one.data!.signedUrl, { headers: { range: "bytes=0-3" } })
    expect(ranged.status).toBe(206)

    const many = await files(alice).createSignedUrls([keys[1], `${alice.userId}/signed/none.txt`, keys[0]], 600)
    expect(many.error).toBeNull()
    expect(many.data!.map((d) => d.path)).toEqual([keys[1], `${alice.userId}/signed/none.txt`, keys[0]])
    expect(many.data![1]).toMatchObject({ signedUrl: null, error: expect.any(String) })
    expect(await (await fetch(many.data![0].signedUrl!)).text()).toBe(keys[1])

    const tampered = one.data!.signedUrl.replace(encodeURI(keys[0]), encodeURI(keys[1]))
    expect((await fetch(tampered)).status).toBe(400)
    const short = await files(alice).createSignedUrl(keys[0], 1)
    await new Promise((r) => setTimeout(r, 2100))
    const late = await fetch(short.data!.signedUrl)
    expect(late.status).toBe(400)
    expect((await late.json()).message).toMatch(/expired/)
  })

  it("removes several objects at once and answers the removed ones", async () => {
    const keys = [`${alice.userId}/rm/1.txt`, `${alice.userId}/rm/2.txt`]
    for (const k of keys) await files(alice).upload(k, Buffer.from("x"))
    const before = storedContents()
    const { data, error } = await files(alice).remove([...keys, `${alice.userId}/rm/absent.txt`])
    expect(error).toBeNull()
    expect(data!.map((o) => o.name).sort()).toEqual(keys)
    expect(storedContents()).toBe(before - 2)
    expect(await text(alice, keys[0])).toBeNull()
  })

  it("treats names that differ only by Unicode normalisation as one", async () => {
    const nfd = `${alice.userId}/cafe\u0301.txt`
    const nfc = `${alice.userId}/caf\u00e9.txt`
    expect((await files(alice).upload(nfd, Buffer.from("accent"))).error).toBeNull()
    expect(await text(alice, nfc)).toBe("accent")
    expect((await files(alice).upload(nfc, Buffer.from("twin"))).error).toMatchObject({ status: 409 })
  })
})

describe("uploaders' metadata", () => {
  it("keeps the metadata of a raw body, a form and a resumable upload, for info and list", async () => {
    const dir = `${alice.userId}/meta`
    const meta = { origin: "camera", tags: ["a", "б"], n: 3 }
    expect((await files(alice).upload(`${dir}/raw.txt`, Buffer.from("raw"), { metadata: meta })).error).toBeNull()
    const blob = new Blob(["form"], { type: "text/plain" })
    expect((await files(alice).upload(`${dir}/form.txt`, blob, { metadata: { via: "form" } })).error).toBeNull()
    expect((await files(alice).upload(`${dir}/none.txt`, Buffer.from("none"))).error).toBeNull()
    const tus = await fetch(`${URL_BASE}/storage/v1/upload/resumable`, {
      method: "POST",
      headers: {
        ...auth(alice),
        "tus-resumable": "1.0.0",
        "upload-length": "3",
        "upload-metadata": [
          ["bucketName", "files"],
          ["objectName", `${dir}/tus.txt`],
          ["metadata", JSON.stringify({ via: "tus" })],
        ]
          .map(([k, v]) => `${k} ${Buffer.from(v).toString("base64")}`)
          .join(","),
      },
    })
    expect(tus.status).toBe(201)
    const done = await fetch(tus.headers.get("location")!, {
      method: "PATCH",
      headers: {
        ...auth(alice),
        "tus-resumable": "1.0.0",
        "upload-offset": "0",
        "content-type": "application/offset+octet-stream",
      },
      body: "tus",
    })
    expect(done.status).toBe(204)

    for (const [name, expected] of [
      ["raw.txt", meta],
      ["form.txt", { via: "form" }],
      ["tus.txt", { via: "tus" }],
      ["none.txt", {}],
    ] as const) {
      const { data, error } = await files(alice).info(`${dir}/${name}`)
      expect(error, name).toBeNull()
      expect(data?.metadata, name).toEqual(expected)
    }
    const { data: listed } = await files(alice).list(dir)
    const raw = listed!.find((e) => e.name === "raw.txt") as unknown as Record<string, unknown>
    expect(raw.user_metadata).toEqual(meta)
    expect(raw.metadata).toMatchObject({ size: 3, mimetype: "text/plain;charset=UTF-8" })

    // An update replaces the metadata with the new upload's.
    expect((await files(alice).update(`${dir}/raw.txt`, Buffer.from("new"), { metadata: { v: 2 } })).error).toBeNull()
    expect((await files(alice).info(`${dir}/raw.txt`)).data?.metadata).toEqual({ v: 2 })
  })

  it.each([
    ["a header that is not base64 JSON", { "x-metadata": "%%%" }],
    ["a header holding a JSON list", { "x-metadata": Buffer.from("[1,2]").toString("base64") }],
  ])("refuses %s, storing nothing", async (_label, headers) => {
    const key = `${alice.userId}/meta/bad.txt`
    const before = storedContents()
    const res = await raw(objectUrl(key), {
      method: "POST",
      headers: { ...auth(alice), "content-type": "text/plain", ...headers },
      body: "bad",
    })
    expect(res.status).toBe(400)
    expect(((await res.json()) as { message: string }).message).toMatch(/metadata/)
    expect(storedContents()).toBe(before)
    expect(await text(alice, key)).toBeNull()
  })
})

describe("contents of file items deleted for good", () => {
  const sha = (s: string) => createHash("sha256").update(s).digest("hex")
  async function fileItem(a: Account, path: string, content: string): Promise<string> {
    const { data, error } = await a.client.rpc("create_file", {
      p_storage_path: path,
      p_mime: "text/plain",
      p_size_bytes: content.length,
      p_original_filename: "f.txt",
      p_sha256: sha(content),
      p_title: null,
    })
    if (error) throw error
    return data as string
  }
  async function deleteForGood(a: Account, id: string) {
    for (const name of ["renounce_owner", "finalize_renounce"] as const) {
      const { error } = await a.client.rpc(name, { p_scope: id })
      if (error) throw error
    }
  }
  async function waitGone(a: Account, key: string) {
    for (let i = 0; i < 150; i++) {
      if (!(await files(a).exists(key)).data) return
      await new Promise((r) => setTimeout(r, 200))
    }
    throw new Error(`${key} is still stored`)
  }

  it("are removed from storage, except a path another file item still names", async () => {
    const shared = `${alice.userId}/purge/shared.txt`
    const alone = `${alice.userId}/purge/alone.txt`
    for (const k of [shared, alone]) expect((await files(alice).upload(k, Buffer.from(k))).error).toBeNull()
    const first = await fileItem(alice, shared, shared)
    const second = await fileItem(alice, shared, shared)
    const only = await fileItem(alice, alone, alone)
    const before = storedContents()

    // Queued in this order, so once `alone` is gone `shared` was judged too.
    await deleteForGood(alice, first)
    await deleteForGood(alice, only)
    await waitGone(alice, alone)
    expect(await text(alice, shared)).toBe(shared)
    expect(storedContents()).toBe(before - 1)

    await deleteForGood(alice, second)
    await waitGone(alice, shared)
    expect(storedContents()).toBe(before - 2)
  }, 60_000)
})

describe("another user", () => {
  it("cannot read, list, sign, overwrite, move, copy or delete the first user's objects", async () => {
    const key = `${alice.userId}/private/secret.txt`
    expect((await files(alice).upload(key, Buffer.from("alice only"))).error).toBeNull()

    expect(await text(bob, key)).toBeNull()
    expect((await files(bob).info(key)).error).not.toBeNull()
    expect((await files(bob).list(`${alice.userId}/private`)).data).toEqual([])
    expect((await files(bob).createSignedUrl(key, 60)).error).toMatchObject({ status: 404 })
    expect((await files(bob).createSignedUrls([key], 60)).data?.[0].signedUrl).toBeNull()
    expect((await files(bob).upload(key, Buffer.from("bob"), { upsert: true })).error).toMatchObject({ status: 403 })
    expect((await files(bob).upload(`${alice.userId}/private/planted.txt`, Buffer.from("bob"))).error).toMatchObject({
      status: 403,
    })
    expect((await files(bob).update(key, Buffer.from("bob"))).error).not.toBeNull()
    expect((await files(bob).move(key, `${bob.userId}/stolen.txt`)).error).not.toBeNull()
    expect((await files(bob).copy(key, `${bob.userId}/stolen.txt`)).error).not.toBeNull()
    expect((await files(bob).remove([key])).data).toEqual([])

    expect(await text(alice, key)).toBe("alice only")
    expect(await text(alice, `${alice.userId}/private/planted.txt`)).toBeNull()
  })

  it("is refused without a session, and with a key alone", async () => {
    const anon = client().storage.from("files")
    const key = `${alice.userId}/notes/raw.txt`
    expect((await anon.download(key)).data).toBeNull()
    expect((await anon.upload(`${alice.userId}/anon.txt`, Buffer.from("x"))).error).toMatchObject({ status: 403 })
    expect((await raw(objectUrl(key))).status).toBe(401)
  })
})

describe("resumable uploads", () => {
  const endpoint = `${URL_BASE}/storage/v1/upload/resumable`
  const b64 = (s: string) => Buffer.from(s).toString("base64")
  const tusHeaders = (a: Account) => ({ ...auth(a), "tus-resumable": "1.0.0" })

  async function start(a: Account, key: string, length: number, extra: Record<string, string> = {}) {
    return fetch(endpoint, {
      method: "POST",
      headers: {
        ...tusHeaders(a),
        "upload-length": String(length),
        "upload-metadata": `bucketName ${b64("files")},objectName ${b64(key)},contentType ${b64("application/pdf")}`,
        ...extra,
      },
    })
  }
  const patch = (a: Account, url: string, offset: number, body: Buffer) =>
    fetch(url, {
      method: "PATCH",
      headers: { ...tusHeaders(a), "upload-offset": String(offset), "content-type": "application/offset+octet-stream" },
      body: new Uint8Array(body),
    })
  const offsetOf = async (a: Account, url: string) =>
    Number((await fetch(url, { method: "HEAD", headers: tusHeaders(a) })).headers.get("upload-offset"))

  it("continues an interrupted upload where it stopped", async () => {
    const content = Buffer.alloc(3 * 1024 * 1024)
    for (let i = 0; i < content.length; i++) content[i] = (i * 7) % 251
    const key = `${alice.userId}/resumed.pdf`
    const created = await start(alice, key, content.length)
    expect(created.status).toBe(201)
    const url = created.headers.get("location")!
    expect(url).toMatch(/\/storage\/v1\/upload\/resumable\/[0-9a-f]{32}$/)
    expect(await offsetOf(alice, url)).toBe(0)

    // The connection drops after a part of the first piece went out.
    const u = new URL(url)
    const sent = 1024 * 1024 + 17
    await new Promise<void>((resolve) => {
      const s = connect(Number(u.port), u.hostname, () => {
        s.write(
          `PATCH ${u.pathname} HTTP/1.1\r\nHost: x\r\napikey: ${KEY}\r\nauthorization: Bearer ${alice.accessToken}\r\n` +
            `tus-resumable: 1.0.0\r\nupload-offset: 0\r\ncontent-type: application/offset+octet-stream\r\n` +
            `content-length: ${content.length}\r\n\r\n`,
        )
        s.write(content.subarray(0, sent), () => setTimeout(() => (s.destroy(), resolve()), 200))
      })
      s.on("error", () => resolve())
    })
    let offset = 0
    for (let i = 0; i < 50 && offset !== sent; i++) {
      offset = await offsetOf(alice, url)
      await new Promise((r) => setTimeout(r, 50))
    }
    expect(offset).toBe(sent)
    expect(await text(alice, key)).toBeNull() // nothing is an object before the last byte

    const wrong = await patch(alice, url, 0, content.subarray(0, 10))
    expect(wrong.status).toBe(409)
    const rest = await patch(alice, url, offset, content.subarray(offset))
    expect(rest.status).toBe(204)
    expect(rest.headers.get("upload-offset")).toBe(String(content.length))
    const { data } = await files(alice).download(key)
    expect(Buffer.from(await data!.arrayBuffer()).equals(content)).toBe(true)
    expect(data!.type).toBe("application/pdf")
    expect((await fetch(url, { method: "HEAD", headers: tusHeaders(alice) })).status).toBe(404)
  })

  it("refuses another user's key, another user's session, and a length over the limit", async () => {
    expect((await start(bob, `${alice.userId}/tus-planted.pdf`, 10)).status).toBe(403)
    const mine = await start(alice, `${alice.userId}/tus-mine.pdf`, 10)
    const url = mine.headers.get("location")!
    expect((await fetch(url, { method: "HEAD", headers: tusHeaders(bob) })).status).toBe(404)
    expect((await patch(bob, url, 0, Buffer.from("0123456789"))).status).toBe(404)
    expect((await start(alice, `${alice.userId}/tus-huge.pdf`, 2 * 1024 ** 3)).status).toBe(413)
    expect((await start(alice, `${alice.userId}/versions.txt`, 10)).status).toBe(409)
    expect((await start(alice, `${alice.userId}/versions.txt`, 10, { "x-upsert": "true" })).status).toBe(201)
    const over = await patch(alice, url, 0, Buffer.from("0123456789-and-more"))
    expect(over.status).toBe(413)
    expect(await offsetOf(alice, url)).toBe(0)
    expect((await fetch(url, { method: "DELETE", headers: tusHeaders(alice) })).status).toBe(204)
    expect((await fetch(url, { method: "HEAD", headers: tusHeaders(alice) })).status).toBe(404)
  })
})

describe("hostile uploads", () => {
  function exchange(payload: string | Buffer, halfClose = false): Promise<string> {
    const u = new URL(URL_BASE)
    return new Promise((resolve, reject) => {
      const s = connect(Number(u.port), u.hostname, () => {
        s.write(payload)
        if (halfClose) s.end()
      })
      let out = ""
      s.on("data", (d) => (out += d.toString()))
      s.on("end", () => resolve(out))
      s.on("error", reject)
      setTimeout(() => {
        s.destroy()
        resolve(out)
      }, 5000)
    })
  }
  const head = (key: string, extra: string) =>
    `POST ${objectUrl(key)} HTTP/1.1\r\nHost: x\r\napikey: ${KEY}\r\n` +
    `authorization: Bearer ${alice.accessToken}\r\ncontent-type: text/plain\r\n${extra}\r\n`

  it.each([
    ["a parent segment", "..%2F..%2Fescape.txt"],
    ["an encoded parent segment", "a/%2E%2E%2F%2E%2E%2Fescape.txt"],
    ["an absolute path", "%2Fetc%2Fpasswd"],
    ["a NUL byte", "a%00b.txt"],
    ["an empty segment", "a//b.txt"],
    ["an over-long name", "x".repeat(300)],
    ["invalid UTF-8", "%FF%FE.txt"],
  ])("refuses %s in the path", async (_label, name) => {
    const before = storedContents()
    const res = await raw(objectUrl(`${alice.userId}/${name}`), {
      method: "POST",
      headers: { ...auth(alice), "content-type": "text/plain" },
      body: "payload",
    })
    expect(res.status).toBe(400)
    expect((await res.json()).message).toMatch(/path|UTF-8|encoded/)
    expect(storedContents()).toBe(before)
  })

  it("refuses a body longer than its declared length", async () => {
    const key = `${alice.userId}/overlong.txt`
    const out = await exchange(head(key, "content-length: 5\r\n") + "12345-and-then-some-more")
    expect(out).toMatch(/^HTTP\/1.1 400/)
    expect(out).toMatch(/declared length/)
    expect(await text(alice, key)).toBeNull()
  })

  it("refuses a body cut short", async () => {
    const key = `${alice.userId}/short.txt`
    const out = await exchange(head(key, "content-length: 100\r\n") + "only ten..", true)
    expect(out).toMatch(/^HTTP\/1.1 400/)
    expect(await text(alice, key)).toBeNull()
  })

  it("refuses a declared length over the limit before reading the body", async () => {
    const key = `${alice.userId}/huge.bin`
    const before = storedContents()
    const out = await exchange(head(key, `content-length: ${4 * 1024 ** 3}\r\n`) + "x".repeat(1000))
    expect(out).toMatch(/^HTTP\/1.1 413/)
    expect(out).toMatch(/maximum allowed size of 1073741824 bytes/)
    expect(storedContents()).toBe(before)
    expect(await text(alice, key)).toBeNull()
  })

  it("refuses a form without a file", async () => {
    const form = new FormData()
    form.append("cacheControl", "3600")
    const key = `${alice.userId}/nofile.txt`
    const { error } = await files(alice).upload(key, form)
    expect(error).toMatchObject({ status: 400, message: "The form holds no file" })
    expect(await text(alice, key)).toBeNull()
  })

  it("refuses a broken form", async () => {
    const res = await raw(objectUrl(`${alice.userId}/broken.txt`), {
      method: "POST",
      headers: { ...auth(alice), "content-type": "multipart/form-data; boundary=xyz" },
      body: '--xyz\r\nContent-Disposition: form-data; name=""; filename="a"\r\n\r\nno closing delimiter',
    })
    expect(res.status).toBe(400)
    expect(await text(alice, `${alice.userId}/broken.txt`)).toBeNull()
  })

  it("leaves no partial upload behind", () => {
    expect(leftovers()).toBe(0)
  })
})
