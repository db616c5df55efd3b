// List editor bench (run by bench/list-editor.sh, not part of the tests), in
// headless Chromium against a throw-away local backend: a list of 1,000
// entries beside one of 10.
//   1. load to editable: from navigation to the entries in the window drawn
//      (all of the short list) and the Edit button enabled;
//   2. a reorder: "Move to top" on the last entry, scrolled into view, from the
//      click to the frame where the entry before it has moved one place down.
// Figures are medians of several runs, printed side by side.
import { afterAll, beforeAll, describe, it } from "vitest"
import type { Page } from "playwright-core"
import type { SupabaseClient } from "@supabase/supabase-js"
import { nodeClient, type SessionStack } from "../e2e/browser/sessionStack"
import {
  approvedAccount,
  signedInState,
  startSectionsStack,
  type Account,
  type StoredState,
} from "../e2e/sections/stack"

const RUNS = Number(process.env.BENCH_RUNS ?? 5)
const SIZES = [10, 1000] as const
const WHO: Account = { email: "bench.lists@e2e.test", name: "Bench Lists", password: "Bench-pass-1" }

let stack: SessionStack
let state: StoredState
let client: SupabaseClient
const lists: Record<number, string> = {}

function median(xs: number[]): number {
  const s = [...xs].sort((a, b) => a - b)
  const m = Math.floor(s.length / 2)
  return s.length % 2 ? s[m] : (s[m - 1] + s[m]) / 2
}

function row(label: string, figures: string[]): string {
  return `    ${label.padEnd(44)}${figures.map((f) => f.padStart(14)).join("")}`
}

async function call<T>(rpc: string, params: Record<string, unknown>): Promise<T> {
  const r = await client.rpc(rpc, params)
  if (r.error) throw new Error(`${rpc}: ${r.error.message}`)
  return r.data as T
}

/** A list of n entries of shopping-list length, all of normal priority and not done. */
async function makeList(n: number): Promise<string> {
  const id = await call<string>("create_item", { p_type: "list", p_title: `List of ${n}` })
  const rows = Array.from({ length: n }, (_, i) => ({ id: `e${i}`, text: `Entry number ${i} to buy`, done: false }))
  await call("set_list", { p_id: id, p_expected_version: 1, p_rows: rows })
  return id
}

beforeAll(async () => {
  stack = await startSectionsStack("bench-lists-dist")
  await approvedAccount(stack.gateway, WHO)
  state = await signedInState(stack, WHO)
  client = nodeClient(stack.gateway)
  const s = await client.auth.signInWithPassword({ email: WHO.email, password: WHO.password })
  if (s.error) throw s.error
  for (const n of SIZES) lists[n] = await makeList(n)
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
  return page
}

/** Milliseconds from navigation to the first entries drawn (all of a short list) with the editor ready for Edit. */
async function load(page: Page, id: string, n: number): Promise<number> {
  await page.goto(`${stack.web.url}/item/${id}`)
  const at = await page.waitForFunction(
    (count) => {
      const editor = document.querySelector('[data-testid="list-editor"]')
      const edit = editor?.querySelector<HTMLButtonElement>('button[aria-label="Edit"]')
      const ready = editor && edit && !edit.disabled && editor.querySelectorAll("[data-entry]").length >= count
      return ready ? performance.now() : false
    },
    Math.min(n, 10),
    { polling: "raf" },
  )
  return (await at.jsonValue()) as number
}

/**
 * Milliseconds from the click on the last entry's "Move to top" to the frame
 * where the entry before it has moved down one slot (the last one went up).
 */
async function reorder(page: Page, n: number): Promise<number> {
  const last = `e${n - 1}`
  await page.evaluate(() => window.scrollTo(0, document.documentElement.scrollHeight))
  const button = page.locator(`[data-entry="${last}"] button[aria-label="Move to top"]`)
  await button.scrollIntoViewIfNeeded()
  await page.evaluate(
    ([id, before]) => {
      const slot = () =>
        Number(document.querySelector(`[data-entry="${before}"]`)?.closest("[data-index]")?.getAttribute("data-index"))
      const was = slot()
      const w = window as unknown as { moved: Promise<number> }
      w.moved = new Promise<number>((resolve) => {
        const b = document.querySelector(`[data-entry="${id}"] button[aria-label="Move to top"]`)!
        b.addEventListener(
          "click",
          (e) => {
            const t0 = e.timeStamp
            const check = () => {
              if (slot() === was + 1) {
                requestAnimationFrame(() => resolve(performance.now() - t0))
              } else requestAnimationFrame(check)
            }
            requestAnimationFrame(check)
          },
          { capture: true, once: true },
        )
      })
    },
    [last, `e${n - 2}`],
  )
  await button.click()
  return page.evaluate(() => (window as unknown as { moved: Promise<number> }).moved)
}

describe("list editor", () => {
  it("loads and reorders a list of 1,000 entries beside one of 10", async () => {
    const figures: Record<number, { load: number[]; move: number[] }> = {}
    for (const n of SIZES) figures[n] = { load: [], move: [] }
    for (let run = 0; run < RUNS; run++) {
      for (const n of SIZES) {
        const page = await newPage()
        figures[n].load.push(await load(page, lists[n], n))
        figures[n].move.push(await reorder(page, n))
        await page.context().close()
      }
    }
    const ms = (x: number) => `${x.toFixed(1)} ms`
    const [small, big] = SIZES.map((n) => figures[n])
    console.log(
      [
        "",
        `  List editor: ${RUNS} runs; medians`,
        row("", ["10 entries", "1,000 entries", "ratio"]),
        row("navigation → editable", [
          ms(median(small.load)),
          ms(median(big.load)),
          `${(median(big.load) / median(small.load)).toFixed(1)}×`,
        ]),
        row("move to top → next frame", [
          ms(median(small.move)),
          ms(median(big.move)),
          `${(median(big.move) / median(small.move)).toFixed(1)}×`,
        ]),
        "",
      ].join("\n"),
    )
  })
})
