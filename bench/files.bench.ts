// Files bench (run by bench/files.sh, not part of the tests), in headless
// Chromium on the client's dev server against a throw-away local backend:
//   1. a file of BENCH_FILE_MIB (default 1024) MiB hashed and stored the way
//      the client does it (slices hashed on the way, resumable pieces), beside
//      the storage service's own figure for the same file (curl, raw body) and
//      the platform's one-shot digest; the page's JS heap is sampled all along
//      and must stay flat (its peak beside the file's size);
//   2. the first page of a 500-page PDF drawn by the inline viewer, beside a
//      1-page PDF.
// Figures are medians of BENCH_RUNS runs (default 3), printed side by side.
import { spawnSync } from "node:child_process"
import { randomBytes } from "node:crypto"
import { closeSync, mkdtempSync, openSync, rmSync, writeSync } from "node:fs"
import { tmpdir } from "node:os"
import path from "node:path"
import type { Browser, CDPSession, Page } from "playwright-core"
import { createServer, type ViteDevServer } from "vite"
import { afterAll, beforeAll, describe, it } from "vitest"
import { launchChromium } from "../e2e/browser/harness"
import { adminPassword, freePort, nodeClient, startGateway, type Gateway } from "../e2e/browser/sessionStack"

const ROOT = path.resolve(import.meta.dirname, "..")
const RUNS = Number(process.env.BENCH_RUNS ?? 3)
const MIB = Number(process.env.BENCH_FILE_MIB ?? 1024)
const WHO = { email: "bench.files@e2e.test", name: "Bench Files", password: "Bench-pass-1" }

let gateway: Gateway
let vite: ViteDevServer
let browser: Browser
let page: Page
let work: string
let bigFile: string
let userId = ""
let token = ""

const median = (xs: number[]) => {
  const s = [...xs].sort((a, b) => a - b)
  const m = Math.floor(s.length / 2)
  return s.length % 2 ? s[m] : (s[m - 1] + s[m]) / 2
}
const row = (label: string, figures: string[]) =>
  `    ${label.padEnd(46)}${figures.map((f) => f.padStart(16)).join("")}`
const rate = (ms: number) => `${((MIB * 1000) / ms).toFixed(0)} MiB/s`

/** A PDF of coloured rectangles (no fonts), one per page. */
function makePdf(pages: number): Uint8Array {
  const objs = ["<< /Type /Catalog /Pages 2 0 R >>"]
  const kids = Array.from({ length: pages }, (_, i) => `${3 + i * 2} 0 R`).join(" ")
  objs.push(`<< /Type /Pages /Kids [${kids}] /Count ${pages} >>`)
  for (let i = 0; i < pages; i++) {
    const content = `${(i % 5) / 5} 0.4 0.8 rg 50 50 ${200 + (i % 100)} 300 re f`
    objs.push(`<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Contents ${4 + i * 2} 0 R >>`)
    objs.push(`<< /Length ${content.length} >>\nstream\n${content}\nendstream`)
  }
  let out = "%PDF-1.4\n"
  const offsets: number[] = []
  objs.forEach((o, i) => {
    offsets.push(out.length)
    out += `${i + 1} 0 obj\n${o}\nendobj\n`
  })
  const xref = out.length
  out += `xref\n0 ${objs.length + 1}\n0000000000 65535 f \n`
  out += offsets.map((o) => `${String(o).padStart(10, "0")} 00000 n \n`).join("")
  out += `trailer\n<< /Size ${objs.length + 1} /Root 1 0 R >>\nstartxref\n${xref}\n%%EOF\n`
  return new Uint8Array(Buffer.from(out, "latin1"))
}

const MODULE = `/@fs${ROOT}/bench/files.page.ts`
type PageModule = typeof import("./files.page")
declare global {
  interface Window {
    benchFiles: PageModule
  }
}

/** Loads the page module once; a string, so that the test runner leaves its import alone. */
async function loadModule(): Promise<void> {
  // What the boot page would install for the dev server's React transform.
  await page.evaluate(`import("/@react-refresh").then(({ default: r }) => {
    r.injectIntoGlobalHook(window)
    window.$RefreshReg$ = () => {}
    window.$RefreshSig$ = () => (type) => type
    window.__vite_plugin_react_preamble_installed__ = true
  })`)
  await page.evaluate(`import(${JSON.stringify(MODULE)}).then((m) => { window.benchFiles = m })`)
}

let cdp: CDPSession | undefined

async function heapMiB(): Promise<number> {
  if (!cdp) {
    cdp = await page.context().newCDPSession(page)
    await cdp.send("Performance.enable")
  }
  const { metrics } = await cdp.send("Performance.getMetrics")
  return (metrics.find((m) => m.name === "JSHeapUsedSize")?.value ?? 0) / 1048576
}

/** Runs `work` while sampling the page's JS heap; answers its result and the peak heap. */
async function sampled<T>(work: () => Promise<T>): Promise<{ result: T; peak: number }> {
  let peak = await heapMiB()
  let done = false
  const sampler = (async () => {
    while (!done) {
      peak = Math.max(peak, await heapMiB())
      await new Promise((r) => setTimeout(r, 1000))
    }
  })()
  try {
    return { result: await work(), peak }
  } finally {
    done = true
    await sampler
  }
}

beforeAll(async () => {
  work = mkdtempSync(path.join(tmpdir(), "kelvoria-files-bench-"))
  bigFile = path.join(work, "big.bin")
  const fd = openSync(bigFile, "w")
  const block = randomBytes(16 * 1024 * 1024)
  for (let i = 0; i < MIB / 16; i++) writeSync(fd, block)
  closeSync(fd)

  const port = await freePort()
  const webPort = await freePort()
  const key = `sb_publishable_bench_${randomBytes(8).toString("hex")}`
  const web = `http://127.0.0.1:${webPort}`
  gateway = await startGateway({ port, key, origins: [web], siteUrl: web })
  const c = nodeClient(gateway)
  const up = await c.auth.signUp({
    email: WHO.email,
    password: WHO.password,
    options: { data: { display_name: WHO.name } },
  })
  if (up.error) throw up.error
  const admin = nodeClient(gateway)
  await admin.auth.signInWithPassword({ email: "admin@kelvoria.local", password: adminPassword(gateway) })
  const ok = await admin.rpc("set_user_approved", { p_user: up.data.user!.id, p_approved: true })
  if (ok.error) throw ok.error
  const s = await c.auth.signInWithPassword({ email: WHO.email, password: WHO.password })
  if (s.error) throw s.error
  token = s.data.session.access_token

  process.env.VITE_BACKEND_URL = gateway.url
  process.env.VITE_PUBLISHABLE_KEY = key
  vite = await createServer({
    configFile: path.join(ROOT, "vite.config.ts"),
    server: { port: webPort, host: "127.0.0.1", strictPort: true },
    optimizeDeps: { include: ["pdfjs-dist", "react-dom/client"] },
    logLevel: "error",
  })
  await vite.listen()
  browser = await launchChromium()
  page = await browser.newPage()
  page.setDefaultTimeout(600_000)
  // A plain file of the origin, not the boot page: the application must not
  // start (and navigate) around the bench, and no reload script is loaded.
  await page.goto(`${web}/manifest.webmanifest`)
  await loadModule()
  userId = await page.evaluate(([e, p]) => window.benchFiles.signIn(e, p), [WHO.email, WHO.password])
}, 900_000)

afterAll(async () => {
  await browser?.close().catch(() => {})
  await vite?.close()
  await gateway?.stop()
  if (work) rmSync(work, { recursive: true, force: true })
})

async function chosenFile(): Promise<void> {
  await page.evaluate(() => {
    if (!document.getElementById("pick")) {
      const i = document.createElement("input")
      i.type = "file"
      i.id = "pick"
      document.body.appendChild(i)
    }
  })
  await page.locator("#pick").setInputFiles(bigFile)
}

describe("files bench", () => {
  it(`hashes and stores ${MIB} MiB, beside the storage service's own figure`, async () => {
    const curl: number[] = []
    const client: number[] = []
    const hash: number[] = []
    const peaks: number[] = []
    let native = 0
    const nativeMiB = Math.min(256, MIB)
    await chosenFile()
    const base = await heapMiB()
    for (let r = 0; r < RUNS; r++) {
      const raw = `${userId}/curl-${r}.bin`
      const t0 = performance.now()
      const out = spawnSync("curl", [
        "-sS",
        "-o",
        "/dev/null",
        "-w",
        "%{http_code}",
        "-X",
        "POST",
        "-H",
        `authorization: Bearer ${token}`,
        "-H",
        `apikey: ${gateway.key}`,
        "-H",
        "content-type: application/octet-stream",
        // Streamed from the disk, as the storage bench sends it.
        "-T",
        bigFile,
        `${gateway.url}/storage/v1/object/files/${raw}`,
      ])
      if (String(out.stdout).trim() !== "200")
        throw new Error(`curl upload: ${String(out.stdout)} ${String(out.stderr)}`)
      curl.push(performance.now() - t0)

      const { result, peak } = await sampled(() =>
        page.evaluate((p) => {
          const file = (document.getElementById("pick") as HTMLInputElement).files![0]
          return window.benchFiles.upload(file, p)
        }, `${userId}/client-${r}.bin`),
      )
      client.push(result.ms)
      peaks.push(peak)
      const h = await page.evaluate(() => {
        const file = (document.getElementById("pick") as HTMLInputElement).files![0]
        return window.benchFiles.hashOnly(file)
      })
      if (h.digest !== result.digest) throw new Error("the streamed digest differs from the upload's")
      hash.push(h.ms)
      native = await page.evaluate((bytes) => {
        const file = (document.getElementById("pick") as HTMLInputElement).files![0]
        return window.benchFiles.nativeHash(file, bytes)
      }, nativeMiB * 1048576)
    }
    const nativeRate = `${((nativeMiB * 1000) / native).toFixed(0)} MiB/s`
    console.log(`\n  Storing a ${MIB} MiB file (medians of ${RUNS})`)
    console.log(row("", ["ms", "throughput", "vs storage"]))
    const c = median(curl)
    console.log(row("storage service alone (curl, raw body)", [c.toFixed(0), rate(c), "1.00"]))
    const u = median(client)
    console.log(row("client: hashed slices + resumable pieces", [u.toFixed(0), rate(u), (u / c).toFixed(2)]))
    const h = median(hash)
    console.log(row("client: hashing alone (streamed)", [h.toFixed(0), rate(h), (h / c).toFixed(2)]))
    console.log(row(`platform digest of ${nativeMiB} MiB in memory`, [native.toFixed(0), nativeRate, ""]))
    console.log(
      row("page JS heap: before / peak while storing", [
        `${base.toFixed(1)} MiB`,
        `${median(peaks).toFixed(1)} MiB`,
        "",
      ]),
    )
  })

  it("draws the first page of a 500-page PDF beside a 1-page one", async () => {
    const docs = { "1 page": makePdf(1), "500 pages": makePdf(500) }
    const times: Record<string, number[]> = { "1 page": [], "500 pages": [] }
    for (let r = 0; r < RUNS + 1; r++) {
      for (const [name, bytes] of Object.entries(docs)) {
        const ms = await page.evaluate((b) => window.benchFiles.firstPage(new Uint8Array(b)), [...bytes])
        // The first round loads the renderer and its worker; it is not counted.
        if (r > 0) times[name].push(ms)
      }
    }
    const one = median(times["1 page"])
    const many = median(times["500 pages"])
    console.log(`\n  First PDF page drawn by the inline viewer (ms, medians of ${RUNS})`)
    console.log(row("", ["ms", "vs 1 page"]))
    console.log(row("1-page PDF", [one.toFixed(0), "1.00"]))
    console.log(row("500-page PDF", [many.toFixed(0), (many / one).toFixed(2)]))
  })
})
