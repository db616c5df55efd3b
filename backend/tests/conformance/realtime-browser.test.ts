// Live changes in a real browser: the unchanged client library's own browser
// build in Debian's Chromium, with the browser's own WebSocket, on the
// client's development origin. Each user has a browser context of their own
// (nothing shared), subscribes to a thread as the message pages do, and only
// the one who may read the thread hears of a new message on it.
import { execFileSync } from "node:child_process"
import { readFileSync } from "node:fs"
import { createRequire } from "node:module"
import path from "node:path"
import { chromium, type Browser, type Page } from "playwright-core"
import { afterAll, beforeAll, describe, expect, it } from "vitest"
import { approvedAccount, DATA_DIR, KEY, SITE_URL, URL_BASE, type Account } from "./env"

const require = createRequire(import.meta.url)
const SUPABASE_UMD = readFileSync(
  path.join(path.dirname(require.resolve("@supabase/supabase-js/package.json")), "dist/umd/supabase.js"),
  "utf8",
)

let browser: Browser
let alice: Account
let bob: Account

beforeAll(async () => {
  ;[alice, bob] = await Promise.all([approvedAccount("browser-rt-a"), approvedAccount("browser-rt-b")])
  browser = await chromium.launch({
    executablePath: "/usr/bin/chromium",
    headless: true,
    args: [
      "--no-sandbox",
      "--disable-gpu",
      "--no-first-run",
      "--disable-background-networking",
      "--disable-sync",
      // The made-up page below counts as a public site, which Chromium would
      // otherwise stop from reaching a loopback address.
      "--disable-features=LocalNetworkAccessChecks",
    ],
  })
}, 60_000)

afterAll(async () => {
  await browser?.close()
})

/** A page of its own on the development origin, signed in as `a`. */
async function signedInPage(a: Account): Promise<Page> {
  const context = await browser.newContext()
  const page = await context.newPage()
  await page.route(`${SITE_URL}/**`, (route) =>
    route.fulfill({ contentType: "text/html", body: "<!doctype html><title>realtime</title>" }),
  )
  await page.goto(`${SITE_URL}/`)
  await page.addScriptTag({ content: SUPABASE_UMD })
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
      w.changes = []
    },
    [URL_BASE, KEY, a.email, a.password] as const,
  )
  return page
}

interface Channel {
  on(kind: string, filter: object, cb: (p: unknown) => void): Channel
  subscribe(cb: (status: string, err?: Error) => void): Channel
}
interface PageWindow {
  client: { channel(name: string): Channel }
  changes: { thread: string; eventType: string; new: Record<string, unknown> }[]
}

/** Subscribes the page to inserts on a thread; resolves with the final status. */
function subscribe(page: Page, thread: string): Promise<string> {
  return page.evaluate(
    (thread) =>
      new Promise<string>((resolve) => {
        const w = window as unknown as PageWindow
        w.client
          .channel(`messages:${thread}`)
          .on(
            "postgres_changes",
            { event: "INSERT", schema: "public", table: "messages", filter: `anchor_id=eq.${thread}` },
            (p) => void w.changes.push({ thread, ...(p as Omit<PageWindow["changes"][number], "thread">) }),
          )
          .subscribe((status, err) => {
            if (status !== "SUBSCRIBED") resolve(`${status}: ${err?.message ?? ""}`)
            else resolve(status)
          })
      }),
    thread,
  )
}

const received = (page: Page) =>
  page.evaluate(() => (window as unknown as PageWindow).changes.map((c) => [c.thread, c.eventType, c.new.body]))

async function threadOf(a: Account): Promise<string> {
  const { data, error } = await a.client.rpc("create_item", { p_type: "note", p_title: "Thread" })
  if (error) throw error
  return data as string
}

/** A message as the cluster's superuser: no message procedure exists yet. */
function post(thread: string, author: Account, body: string) {
  const args = [
    "-h",
    path.join(DATA_DIR, "pg"),
    "-U",
    "postgres",
    "-d",
    "postgres",
    "-X",
    "-q",
    "-v",
    "ON_ERROR_STOP=1",
  ]
  for (const [k, v] of Object.entries({ a: thread, u: author.userId, b: body })) args.push("-v", `${k}=${v}`)
  execFileSync("psql", args, {
    input: "insert into public.messages (anchor_id, author_id, body) values (:'a', :'u', :'b')",
    encoding: "utf8",
  })
}

describe("live changes in Chromium", () => {
  it("delivers a new message to the thread's reader and nothing to another user", async () => {
    const [alicePage, bobPage] = await Promise.all([signedInPage(alice), signedInPage(bob)])
    const [mine, bobs] = await Promise.all([threadOf(alice), threadOf(bob)])
    expect(await subscribe(alicePage, mine)).toBe("SUBSCRIBED")
    // Bob may join a channel on Alice's thread, but must hear nothing on it;
    // his own thread shows his subscription is live all the same.
    expect(await subscribe(bobPage, mine)).toBe("SUBSCRIBED")
    expect(await subscribe(bobPage, bobs)).toBe("SUBSCRIBED")

    post(mine, alice, "private")
    post(bobs, bob, "bob's own")
    await alicePage.waitForFunction(() => (window as unknown as PageWindow).changes.length > 0, null, {
      timeout: 5000,
    })
    await bobPage.waitForFunction(() => (window as unknown as PageWindow).changes.length > 0, null, {
      timeout: 5000,
    })
    await new Promise((r) => setTimeout(r, 300))
    expect(await received(alicePage)).toEqual([[mine, "INSERT", "private"]])
    expect(await received(bobPage)).toEqual([[bobs, "INSERT", "bob's own"]])
  }, 60_000)
})
