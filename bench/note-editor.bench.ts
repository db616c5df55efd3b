// Note editor bench (run by bench/note-editor.sh, not part of the tests), in
// headless Chromium against a throw-away local backend:
//   1. opening a note of about 400 KB with 200 references and 20 pictures,
//      beside an empty note: time from navigation to the first paint of the
//      text, and to every reference and picture resolved;
//   2. typing in each of them: per keystroke, from the key event to the text
//      handled and laid out (the page's own work), and to the next frame
//      (which adds the wait for the browser's frame clock)//      frame, median and 95th percentile.
// Figures are medians of several runs, printed side by side.
// With NOTE_BENCH_PROFILE=1 one more opening of the large note runs under the
// browser's sampling profiler and the functions that took the most time
// (self time) are listed: what to cut first.
import { afterAll, beforeAll, describe, it } from "vitest"
import type { Page } from "playwright-core"
import type { SupabaseClient } from "@supabase/supabase-js"
import { createHash } from "node:crypto"
import { nodeClient, type SessionStack } from "../e2e/browser/sessionStack"
import {
  approvedAccount,
  signedInState,
  startSectionsStack,
  type Account,
  type StoredState,
} from "../e2e/sections/stack"

const RUNS = Number(process.env.BENCH_RUNS ?? 5)
const PROFILE = process.env.NOTE_BENCH_PROFILE === "1"
const KEYS = Number(process.env.BENCH_KEYS ?? 60)
const REFS = 200
const PICTURES = 20
const WHO: Account = { email: "bench.notes@e2e.test", name: "Bench Notes", password: "Bench-pass-1" }

let stack: SessionStack
let state: StoredState
let client: SupabaseClient
const notes: Record<string, string> = {}
let bigBytes = 0

function median(xs: number[]): number {
  const s = [...xs].sort((a, b) => a - b)
  const m = Math.floor(s.length / 2)
  return s.length % 2 ? s[m] : (s[m - 1] + s[m]) / 2
}

function percentile(xs: number[], p: number): number {
  const s = [...xs].sort((a, b) => a - b)
  return s[Math.min(s.length - 1, Math.ceil((p / 100) * s.length) - 1)]
}

function row(label: string, figures: string[]): string {
  return `    ${label.padEnd(44)}${figures.map((f) => f.padStart(14)).join("")}`
}

async function call<T>(rpc: string, params: Record<string, unknown>): Promise<T> {
  const r = await client.rpc(rpc, params)
  if (r.error) throw new Error(`${rpc}: ${r.error.message}`)
  return r.data as T
}

// A 1×1 PNG: the pictures stay collapsed until asked for, so their size does not matter here.
const PIXEL = Buffer.from(
  "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8BQDwAEhQGAhKmMIQAAAABJRU5ErkJggg==",
  "base64",
)

/** A note body of about 400 KB: paragraphs with references spread through, pictures between them. */
async function bigBody(userId: string): Promise<string> {
  const refs: string[] = []
  for (let i = 0; i < REFS; i++) refs.push(await call<string>("create_item", { p_type: "task", p_title: `Task ${i}` }))
  const pictures: { file: string; variant: string }[] = []
  for (let i = 0; i < PICTURES; i++) {
    const path = `${userId}/${crypto.randomUUID()}-p${i}.png`
    const up = await client.storage.from("files").upload(path, PIXEL, { contentType: "image/png" })
    if (up.error) throw up.error
    const sha = createHash("sha256").update(PIXEL).digest("hex")
    const file = await call<string>("create_file", {
      p_storage_path: path,
      p_mime: "image/png",
      p_size_bytes: PIXEL.length,
      p_original_filename: `p${i}.png`,
      p_sha256: sha,
      p_title: null,
    })
    const d = await client.from("file_details").select("variant_id").eq("item_id", file).single()
    if (d.error) throw d.error
    pictures.push({ file, variant: d.data.variant_id })
  }
  const words = "lorem ipsum dolor sit amet consectetur adipiscing elit sed do eiusmod tempor".split(" ")
  const parts: string[] = ["<h2>Start</h2>"]
  let r = 0
  let p = 0
  for (let i = 0; parts.join("").length < 400_000; i++) {
    let para = ""
    for (let w = 0; w < 60; w++) para += `${words[(i + w) % words.length]} `
    const ref = r < REFS ? ` <a data-item="${refs[r++]}" data-label="">ref</a> ` : ""
    parts.push(`<p>${para}${ref}${para}</p>`)
    if (i % 20 === 10 && p < PICTURES) {
      const pic = pictures[p++]
      parts.push(`<img src="" data-file="${pic.file}" data-variant="${pic.variant}">`)
    }
  }
  while (r < REFS) parts.push(`<p><a data-item="${refs[r++]}" data-label="">ref</a></p>`)
  while (p < PICTURES) {
    const pic = pictures[p++]
    parts.push(`<img src="" data-file="${pic.file}" data-variant="${pic.variant}">`)
  }
  return parts.join("")
}

beforeAll(async () => {
  stack = await startSectionsStack("bench-notes-dist")
  const userId = await approvedAccount(stack.gateway, WHO)
  state = await signedInState(stack, WHO)
  client = nodeClient(stack.gateway)
  const s = await client.auth.signInWithPassword({ email: WHO.email, password: WHO.password })
  if (s.error) throw s.error
  const body = await bigBody(userId)
  bigBytes = Buffer.byteLength(body)
  notes.empty = await call<string>("create_item", { p_type: "note", p_title: "Empty", p_body: "<p></p>" })
  notes.big = await call<string>("create_item", { p_type: "note", p_title: "Big", p_body: body })
}, 900_000)

afterAll(async () => {
  await stack?.close()
})

async function newPage(): Promise<Page> {
  const context = await stack.browser.newContext({
    viewport: { width: 1280, height: 900 },
    colorScheme: "light",
    storageState: state,
  })
  const page = await context.newPage()
  page.setDefaultTimeout(120_000)
  // A page that breaks would only show as a time-out.
  page.on("pageerror", (e) => console.error(`page error: ${e.message}`))
  page.on("console", (m) => {
    if (m.type() === "error") console.error(`page console: ${m.text()}`)
  })
  return page
}

/** Milliseconds from navigation to the text painted, and to everything in it resolved. */
async function open(page: Page, id: string, refs: number, pictures: number): Promise<[number, number]> {
  await page.goto(`${stack.web.url}/item/${id}`)
  const painted = await page.waitForFunction(() => {
    const pm = document.querySelector('[data-testid="note-body"] .ProseMirror')
    return pm && pm.childElementCount > 0
      ? new Promise<number>((r) => requestAnimationFrame(() => r(performance.now())))
      : 0
  })
  const resolved = await page.waitForFunction(
    ([n, m]) => {
      const done =
        document.querySelectorAll("a.note-ref[data-access]").length >= n &&
        document.querySelectorAll(".note-image[data-ready]").length >= m
      return done ? performance.now() : false
    },
    [refs, pictures] as const,
    { polling: "raf" },
  )
  return [await painted.jsonValue(), (await resolved.jsonValue()) as number]
}

interface KeyTimes {
  /** The key event to the frame after the editor handled it. */
  frame: number[]
  /** The key event to the text handled and laid out, without waiting for a frame. */
  handled: number[]
}

/** Per keystroke: from the key event to the frame after the editor handled it, and to the work done. */
async function typing(page: Page): Promise<KeyTimes> {
  await page.getByRole("button", { name: "Edit" }).click()
  await page.waitForFunction(
    () => document.querySelector('[data-testid="note-body"] .ProseMirror')?.getAttribute("contenteditable") === "true",
  )
  await page.locator('[data-testid="note-body"] .ProseMirror > *').first().click()
  await page.keyboard.press("End")
  await page.evaluate(() => {
    const w = window as unknown as { lat: number[]; done: number[]; t0: number }
    w.lat = []
    w.done = []
    document.addEventListener(
      "keydown",
      (e) => {
        const t0 = e.timeStamp
        w.t0 = t0
        requestAnimationFrame(() => setTimeout(() => w.lat.push(performance.now() - t0), 0))
      },
      true,
    )
    // On the window, so after the editor's own listeners; the layout the
    // frame would do is done here at once.
    window.addEventListener("input", () =>
      queueMicrotask(() => {
        document.body.getBoundingClientRect()
        w.done.push(performance.now() - w.t0)
      }),
    )
  })
  for (let i = 0; i < KEYS; i++) {
    await page.keyboard.press(String.fromCharCode(97 + (i % 26)))
    await page.waitForFunction((n) => (window as unknown as { lat: number[] }).lat.length > n, i)
  }
  return page.evaluate(() => {
    const w = window as unknown as { lat: number[]; done: number[] }
    return { frame: w.lat, handled: w.done }
  })
}

interface ProfileNode {
  id: number
  callFrame: { functionName: string; url: string; lineNumber: number; columnNumber: number }
  children?: number[]
}

type Profile = { nodes: ProfileNode[]; samples: number[]; timeDeltas: number[] }

function topSelf(profile: Profile): string[] {
  const byNode = new Map(profile.nodes.map((n) => [n.id, n]))
  const self = new Map<string, number>()
  profile.samples.forEach((id, i) => {
    const f = byNode.get(id)!.callFrame
    const file = f.url.split("/").pop() || "(native)"
    const key = `${f.functionName || "(anonymous)"}  ${file}:${f.lineNumber + 1}:${f.columnNumber + 1}`
    self.set(key, (self.get(key) ?? 0) + (profile.timeDeltas[i] ?? 0) / 1000)
  })
  return [...self.entries()]
    .filter(([k]) => !k.startsWith("(idle)") && !k.startsWith("(program)"))
    .sort((a, b) => b[1] - a[1])
    .slice(0, 25)
    .map(([k, v]) => `    ${v.toFixed(1).padStart(8)} ms  ${k}`)
}

/** The functions that ran longest (self time) while the large note opened, and while typing in it. */
async function profileBig(): Promise<string[]> {
  const page = await newPage()
  const cdp = await page.context().newCDPSession(page)
  await cdp.send("Profiler.enable")
  await cdp.send("Profiler.setSamplingInterval", { interval: 100 })
  await cdp.send("Profiler.start")
  await open(page, notes.big, REFS, PICTURES)
  const opening = ((await cdp.send("Profiler.stop")) as unknown as { profile: Profile }).profile
  await cdp.send("Profiler.start")
  await typing(page)
  const keys = ((await cdp.send("Profiler.stop")) as unknown as { profile: Profile }).profile
  await page.context().close()
  return [
    "  Opening the large note, self time by function:",
    ...topSelf(opening),
    `  Typing ${KEYS} keys in it, self time by function:`,
    ...topSelf(keys),
  ]
}

describe("note editor", () => {
  it("opens and types in a large note beside an empty one", async () => {
    type Figures = { paint: number[]; resolved: number[]; keys: number[]; handled: number[] }
    const figures: Record<string, Figures> = {
      empty: { paint: [], resolved: [], keys: [], handled: [] },
      big: { paint: [], resolved: [], keys: [], handled: [] },
    }
    // One unmeasured opening first: the browser's first page pays for compiling the client.
    const warm = await newPage()
    await open(warm, notes.empty, 0, 0)
    await warm.context().close()
    for (let run = 0; run < RUNS; run++) {
      // Taking turns at going first, so neither note always follows a closing page.
      const order = run % 2 === 0 ? (["empty", "big"] as const) : (["big", "empty"] as const)
      for (const which of order) {
        const page = await newPage()
        const [paint, resolved] = await open(
          page,
          notes[which],
          which === "big" ? REFS : 0,
          which === "big" ? PICTURES : 0,
        )
        figures[which].paint.push(paint)
        figures[which].resolved.push(resolved)
        if (run < 2) {
          const keys = await typing(page)
          figures[which].keys.push(...keys.frame)
          figures[which].handled.push(...keys.handled)
        }
        await page.context().close()
      }
    }
    const ms = (x: number) => `${x.toFixed(1)} ms`
    const e = figures.empty
    const b = figures.big
    // One figure of each note, and how much more the big one takes.
    const side = (label: string, figure: (f: Figures) => number) =>
      row(label, [ms(figure(e)), ms(figure(b)), ms(figure(b) - figure(e))])
    console.log(
      [
        "",
        `  Note editor: ${RUNS} runs, ${KEYS} keys × 2 runs; big note ${(bigBytes / 1024).toFixed(0)} KB, ${REFS} references, ${PICTURES} pictures`,
        row("", ["empty note", "big note", "difference"]),
        side("navigation → text painted (median)", (f) => median(f.paint)),
        side("navigation → all resolved (median)", (f) => median(f.resolved)),
        side("keystroke → handled and laid out, median", (f) => median(f.handled)),
        side("keystroke → handled and laid out, p95", (f) => percentile(f.handled, 95)),
        side("keystroke → next frame, median", (f) => median(f.keys)),
        side("keystroke → next frame, p95", (f) => percentile(f.keys, 95)),
        "  Goals: painted and resolved ≤ 300 ms over the empty note; keystroke p95 ≤ 16 ms (handled, and the frame after it).",
        "",
      ].join("\n"),
    )
    if (PROFILE) console.log([...(await profileBig()), ""].join("\n"))
  })
})
