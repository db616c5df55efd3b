// Storage from a real browser: the unchanged client library's own browser
// build, in Debian's Chromium, on the client's development origin, so every
// call goes through CORS as the application's do: upload (raw and form, with
// metadata), download, signed links, list, remove, and a resumable upload
// cut off mid-body and finished from where it stopped.
import { readFileSync } from "node:fs"
import { createRequire } from "node:module"
import path from "node:path"
import { chromium, type Browser, type Page } from "playwright-core"
import { afterAll, beforeAll, describe, expect, it } from "vitest"
import { approvedAccount, KEY, secret, SITE_URL, URL_BASE, type Account } from "./env"

const require = createRequire(import.meta.url)
const SUPABASE_UMD = readFileSync(
  path.join(path.dirname(require.resolve("@supabase/supabase-js/package.json")), "dist/umd/supabase.js"),
  "utf8",
)

let browser: Browser
let page: Page
let alice: Account

beforeAll(async () => {
  alice = await approvedAccount("browser-store")
  browser = await chromium.launch({
    executablePath: "/usr/bin/chromium",
    headless: true,
    args: [
      "--no-sandbox",
      "--disable-gpu",
      "--no-first-run",
      "--disable-background-networking",
      "--disable-sync",
      // The page below is made up by the test, so Chromium counts it as a
      // public site and would ask before letting it reach a loopback
      // address; the development server it stands for is local itself.
      "--disable-features=LocalNetworkAccessChecks",
    ],
  })
  page = await browser.newPage()
  // The page stands in for the client at its development origin, one of the
  // gateway's allowed origins; the gateway itself is another origin.
  await page.route(`${SITE_URL}/**`, (route) =>
    route.fulfill({ contentType: "text/html", body: "<!doctype html><title>storage</title>" }),
  )
  await page.goto(`${SITE_URL}/`)
  await page.addScriptTag({ content: SUPABASE_UMD })
  const pw = alice.password
  await page.evaluate(
    async ([url, key, email, password]) => {
      const w = window as unknown as Record<string, unknown>
      const lib = w.supabase as { createClient: (u: string, k: string) => unknown }
      const client = lib.createClient(url, key) as {
        auth: { signInWithPassword: (c: object) => Promise<{ error: unknown }> }
      }
      const { error } = await client.auth.signInWithPassword({ email, password })
      if (error) throw new Error(JSON.stringify(error))
      w.client = client
    },
    [URL_BASE, KEY, alice.email, pw] as const,
  )
}, 60_000)

afterAll(async () => {
  await browser?.close()
})

interface PageWindow {
  client: { storage: { from: (bucket: string) => BrowserFiles } }
}

interface Result<T> {
  data: T | null
  error: { message: string } | null
}
interface BrowserFiles {
  upload(path: string, body: unknown, opts?: object): Promise<Result<{ path: string }>>
  download(path: string): Promise<Result<Blob>>
  createSignedUrl(path: string, expires: number): Promise<Result<{ signedUrl: string }>>
  createSignedUrls(paths: string[], expires: number): Promise<Result<{ signedUrl: string | null }[]>>
  list(prefix: string): Promise<Result<{ name: string; metadata: { size: number } | null }[]>>
  info(path: string): Promise<Result<{ metadata: unknown; contentType: string }>>
  remove(paths: string[]): Promise<Result<{ name: string }[]>>
}

describe("the client library in Chromium", () => {
  it("uploads, downloads, signs, lists and removes across origins", async () => {
    const dir = `${alice.userId}/browser`
    const out = await page.evaluate(async (dir) => {
      const files = (window as unknown as PageWindow).client.storage.from("files")
      const log: Record<string, unknown> = {}
      const raw = await files.upload(`${dir}/raw.txt`, "raw from the page", {
        contentType: "text/plain",
        metadata: { from: "page" },
      })
      log.raw = raw.error?.message ?? "ok"
      const blob = new Blob([new Uint8Array([0, 1, 2, 255])], { type: "application/octet-stream" })
      const form = await files.upload(`${dir}/form.bin`, blob, { metadata: { kind: "blob" } })
      log.form = form.error?.message ?? "ok"
      const got = await files.download(`${dir}/raw.txt`)
      log.text = got.data ? await got.data.text() : got.error?.message
      const bin = await files.download(`${dir}/form.bin`)
      log.bytes = bin.data ? Array.from(new Uint8Array(await bin.data.arrayBuffer())) : bin.error?.message
      log.info = (await files.info(`${dir}/raw.txt`)).data?.metadata
      const signed = await files.createSignedUrl(`${dir}/raw.txt`, 60)
      log.signed = signed.data ? await (await fetch(signed.data.signedUrl)).text() : signed.error?.message
      const many = await files.createSignedUrls([`${dir}/form.bin`, `${dir}/none.txt`], 60)
      log.many = many.data?.map((d) => d.signedUrl !== null)
      const listed = await files.list(dir)
      log.list = listed.data?.map((e) => [e.name, e.metadata?.size])
      const removed = await files.remove([`${dir}/raw.txt`])
      log.removed = removed.data?.map((o) => o.name)
      log.after = (await files.download(`${dir}/raw.txt`)).data === null
      return log
    }, dir)
    expect(out).toEqual({
      raw: "ok",
      form: "ok",
      text: "raw from the page",
      bytes: [0, 1, 2, 255],
      info: { from: "page" },
      signed: "raw from the page",
      many: [true, false],
      list: [
        ["form.bin", 4],
        ["raw.txt", 17],
      ],
      removed: [`${dir}/raw.txt`],
      after: true,
    })
  })

  it("resumes an upload cut off mid-body from where the server says it stopped", async () => {
    const key = `${alice.userId}/browser/resumed.bin`
    const token = secret((await alice.client.auth.getSession()).data.session!.access_token)
    // A slow uplink, so the page can give up part way through the body.
    const cdp = await page.context().newCDPSession(page)
    await cdp.send("Network.enable")
    await cdp.send("Network.emulateNetworkConditions", {
      offline: false,
      latency: 0,
      downloadThroughput: -1,
      uploadThroughput: 4 * 1024 * 1024,
    })
    const out = await page.evaluate(
      async (a) => {
        const size = 16 * 1024 * 1024
        const content = new Uint8Array(size)
        for (let i = 0; i < size; i++) content[i] = (i * 31) % 251
        const blob = new Blob([content])
        const headers = { apikey: a.key, authorization: `Bearer ${a.token}`, "tus-resumable": "1.0.0" }
        const b64 = (s: string) => btoa(s)
        const created = await fetch(`${a.url}/storage/v1/upload/resumable`, {
          method: "POST",
          headers: {
            ...headers,
            "upload-length": String(size),
            "upload-metadata": `bucketName ${b64("files")},objectName ${b64(a.key2)},contentType ${b64("application/octet-stream")}`,
          },
        })
        const location = created.headers.get("location")!
        // The page gives up on the first piece once part of it went out.
        await new Promise<void>((resolve) => {
          const xhr = new XMLHttpRequest()
          xhr.open("PATCH", location)
          for (const [k, v] of Object.entries(headers)) xhr.setRequestHeader(k, v)
          xhr.setRequestHeader("upload-offset", "0")
          xhr.setRequestHeader("content-type", "application/offset+octet-stream")
          xhr.upload.onprogress = (e) => {
            if (e.loaded > 2 * 1024 * 1024) xhr.abort()
          }
          xhr.onloadend = () => resolve()
          xhr.send(blob)
        })
        const offsetNow = async () =>
          Number((await fetch(location, { method: "HEAD", headers })).headers.get("upload-offset"))
        // Wait until the server has taken in what arrived before the cut.
        let offset = -1
        for (let i = 0; i < 40; i++) {
          await new Promise((r) => setTimeout(r, 100))
          const o = await offsetNow()
          if (o === offset) break
          offset = o
        }
        const rest = await fetch(location, {
          method: "PATCH",
          headers: { ...headers, "upload-offset": String(offset), "content-type": "application/offset+octet-stream" },
          body: blob.slice(offset),
        })
        const stored = await fetch(`${a.url}/storage/v1/object/files/${a.key2}`, { headers })
        const back = new Uint8Array(await stored.arrayBuffer())
        let same = back.length === size
        for (let i = 0; same && i < size; i++) same = back[i] === content[i]
        return { offset, size, status: rest.status, same }
      },
      { url: URL_BASE, key: KEY, token, key2: key },
    )
    expect(out.offset).toBeGreaterThan(0)
    expect(out.offset).toBeLessThan(out.size)
    expect(out.status).toBe(204)
    expect(out.same).toBe(true)
  }, 120_000)
})
