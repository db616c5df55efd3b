// Chats bench (run by bench/chats.sh, not part of the tests):
//   1. delivery: from one user's post to the other user's open thread drawn
//      again in headless Chromium (p50, p95), with that thread the only one
//      open, beside the same with 50 threads of it open (49 more sockets
//      listening on the same conversation);
//   2. opening: navigation to a chat's first messages drawn, for a thread of
//      5,000 messages beside one of 10; and, in the long thread, older
//      messages drawn after scrolling to the top.
// Figures are measured in the same run, side by side.
import type { RealtimeChannel, SupabaseClient } from "@supabase/supabase-js"
import { createClient, REALTIME_SUBSCRIBE_STATES as STATUS } from "@supabase/supabase-js"
import type { Page } from "playwright-core"
import WebSocket from "ws"
import { afterAll, beforeAll, describe, it } from "vitest"
import { nodeClient, type SessionStack } from "../e2e/browser/sessionStack"
import {
  approvedAccount,
  runSql,
  signedInState,
  startSectionsStack,
  type Account,
  type StoredState,
} from "../e2e/sections/stack"

const RUNS = Number(process.env.BENCH_RUNS ?? 5)
const POSTS = Number(process.env.BENCH_POSTS ?? 30)
const OPEN_THREADS = 50
const LONG = 5000
const SHORT = 10

const ANN: Account = { email: "ann.chats@bench.test", name: "Ann Poster", password: "Bench-pass-1" }
const BOB: Account = { email: "bob.chats@bench.test", name: "Bob Reader", password: "Bench-pass-2" }

let stack: SessionStack
let ann: SupabaseClient
const ids: Record<string, string> = {}
let bobState: StoredState

type Transport = NonNullable<NonNullable<Parameters<typeof createClient>[2]>["realtime"]>["transport"]

function median(xs: number[]): number {
  return quantile(xs, 0.5)
}

function quantile(xs: number[], q: number): number {
  const s = [...xs].sort((a, b) => a - b)
  const i = Math.min(s.length - 1, Math.max(0, Math.ceil(q * s.length) - 1))
  return s[i]
}

function line(label: string, figures: string[]): string {
  return `    ${label.padEnd(46)}${figures.map((f) => f.padStart(16)).join("")}`
}

async function call<T>(c: SupabaseClient, rpc: string, params: Record<string, unknown>): Promise<T> {
  const r = await c.rpc(rpc, params)
  if (r.error) throw new Error(`${rpc}: ${r.error.message}`)
  return r.data as T
}

async function signedIn(who: Account, live: boolean): Promise<SupabaseClient> {
  const c = live
    ? createClient(stack.gateway.url, stack.gateway.key, {
        auth: { persistSession: false, autoRefreshToken: false, detectSessionInUrl: false },
        realtime: { transport: WebSocket as unknown as Transport },
      })
    : nodeClient(stack.gateway)
  const s = await c.auth.signInWithPassword({ email: who.email, password: who.password })
  if (s.error) throw s.error
  if (live) await c.realtime.setAuth(s.data.session.access_token)
  return c
}

/** A group chat of Ann's that Bob has joined. */
async function sharedChat(title: string): Promise<string> {
  const id = await call<string>(ann, "create_chat", { p_kind: "group", p_title: title })
  const bob = await signedIn(BOB, false)
  await call(ann, "share_apply", { p_target: ids.bob, p_level: "commenter", p_items: [id] })
  await call(bob, "accept_offer", { p_scope: id, p_level: "commenter" })
  return id
}

/** Messages written straight into the thread, alternating authors, a minute apart. */
function fill(chat: string, n: number): void {
  runSql(
    stack.gateway,
    `insert into public.messages (anchor_id, author_id, body, created_at)
     select '${chat}', case when i % 2 = 0 then '${ids.ann}'::uuid else '${ids.bob}'::uuid end,
            'Message ' || i || ': ' || repeat(md5(i::text) || ' ', 1 + i % 4) ||
              case when i % 7 = 0 then ' see www.example.com/' || i else '' end,
            now() - (${n} - i) * interval '1 minute'
       from generate_series(1, ${n}) i;
     analyze public.messages;`,
  )
}

/** Ms from Ann's post to Bob's page showing it, each post in turn. */
async function deliveries(page: Page, chat: string, label: string): Promise<number[]> {
  const out: number[] = []
  for (let i = 0; i <= POSTS; i++) {
    const text = `${label} ${i} ${Date.now()}`
    const seen = page.evaluate(
      (want) =>
        new Promise<number>((resolve) => {
          const found = () =>
            [...document.querySelectorAll("[data-message]")].some((el) => el.textContent?.includes(want))
          const mo = new MutationObserver(() => {
            if (found()) {
              mo.disconnect()
              resolve(Date.now())
            }
          })
          mo.observe(document.body, { subtree: true, childList: true, characterData: true })
        }),
      text,
    )
    const t0 = Date.now()
    await call(ann, "post_message", { p_anchor: chat, p_body: text })
    const t1 = await seen
    // The first round only warms up the path.
    if (i > 0) out.push(t1 - t0)
  }
  return out
}

async function openChat(chat: string) {
  const context = await stack.browser.newContext({ viewport: { width: 1280, height: 900 }, storageState: bobState })
  const page = await context.newPage()
  page.setDefaultTimeout(180_000)
  await page.goto(`${stack.web.url}/item/${chat}`)
  return { context, page }
}

/** Navigation start to the first messages drawn; then, scrolled to the top, to older ones drawn. */
async function timeOpening(chat: string, older: boolean): Promise<{ first: number; older: number | null }> {
  const { context, page } = await openChat(chat)
  const first = (await (
    await page.waitForFunction(
      () => document.querySelector("[data-message-list] [data-message]") && performance.now(),
      undefined,
      {
        polling: "raf",
        timeout: 180_000,
      },
    )
  ).jsonValue()) as number
  let more: number | null = null
  if (older) {
    more = await page.evaluate(
      () =>
        new Promise<number>((resolve) => {
          const list = document.querySelector<HTMLElement>("[data-message-list]")!
          const before = list.querySelectorAll("[data-message]").length
          const t0 = performance.now()
          const check = () => {
            if (list.querySelectorAll("[data-message]").length > before) resolve(performance.now() - t0)
            else requestAnimationFrame(check)
          }
          list.scrollTop = 0
          requestAnimationFrame(check)
        }),
    )
  }
  await context.close()
  return { first, older: more }
}

describe("chats", () => {
  beforeAll(async () => {
    stack = await startSectionsStack("bench-chats-dist")
    ids.ann = await approvedAccount(stack.gateway, ANN)
    ids.bob = await approvedAccount(stack.gateway, BOB)
    ann = await signedIn(ANN, false)
    bobState = await signedInState(stack, BOB)
  }, 600_000)

  afterAll(async () => {
    await stack?.close()
  })

  it(`delivery to an open thread, alone and with ${OPEN_THREADS} open`, async () => {
    const chat = await sharedChat("Delivery")
    const { context, page } = await openChat(chat)
    await page.locator(`[data-thread="${chat}"]`).getByText("No messages yet.").waitFor()
    const alone = await deliveries(page, chat, "alone")

    const others: { client: SupabaseClient; channel: RealtimeChannel }[] = []
    for (let i = 1; i < OPEN_THREADS; i++) {
      const client = await signedIn(BOB, true)
      const channel = await new Promise<RealtimeChannel>((resolve, reject) => {
        const ch = client
          .channel(`messages:${chat}`)
          .on(
            "postgres_changes",
            { event: "*", schema: "public", table: "messages", filter: `anchor_id=eq.${chat}` },
            () => {},
          )
          .subscribe((status) => {
            if (status === STATUS.SUBSCRIBED) resolve(ch)
            else if (status === STATUS.CHANNEL_ERROR || status === STATUS.TIMED_OUT) reject(new Error(status))
          })
      })
      others.push({ client, channel })
    }
    const crowded = await deliveries(page, chat, "crowded")
    for (const o of others) await o.client.removeChannel(o.channel)
    await context.close()

    const fig = (xs: number[]) => [median(xs).toFixed(0), quantile(xs, 0.95).toFixed(0)]
    console.log(
      [
        "",
        `  Post to the other user's thread drawn (${POSTS} posts each, ms)`,
        line("", ["p50", "p95"]),
        line("1 open thread", fig(alone)),
        line(`${OPEN_THREADS} open threads of the conversation`, fig(crowded)),
        line(`${OPEN_THREADS} / 1 (p50)`, [(median(crowded) / median(alone)).toFixed(2), ""]),
      ].join("\n"),
    )
  }, 1_800_000)

  it(`opening a chat of ${LONG} messages beside one of ${SHORT}`, async () => {
    const long = await sharedChat("Long thread")
    const short = await sharedChat("Short thread")
    fill(long, LONG)
    fill(short, SHORT)
    // A warm-up each, then the two in turns so both meet the same machine.
    await timeOpening(short, false)
    await timeOpening(long, false)
    const s: number[] = []
    const l: number[] = []
    const older: number[] = []
    for (let i = 0; i < RUNS; i++) {
      s.push((await timeOpening(short, false)).first)
      const r = await timeOpening(long, true)
      l.push(r.first)
      if (r.older !== null) older.push(r.older)
    }
    console.log(
      [
        "",
        `  Navigation to the first messages drawn (median of ${RUNS}, ms)`,
        line("", [`${SHORT} messages`, `${LONG} messages`]),
        line("first messages drawn", [median(s).toFixed(0), median(l).toFixed(0)]),
        line("spread (min..max)", [
          `${Math.min(...s).toFixed(0)}..${Math.max(...s).toFixed(0)}`,
          `${Math.min(...l).toFixed(0)}..${Math.max(...l).toFixed(0)}`,
        ]),
        line(`${LONG} / ${SHORT}`, ["", (median(l) / median(s)).toFixed(2)]),
        line("older messages drawn after scrolling to the top", ["", median(older).toFixed(0)]),
      ].join("\n"),
    )
  }, 1_800_000)
})
