// New mail over the live channel, as an open mail section listens for it:
// every envelope the user may read, unfiltered, and nothing of anyone
// else's mail. The intake's last step is called directly, as the gateway
// calls it after a message has passed its checks.
import { execFileSync } from "node:child_process"
import { randomBytes } from "node:crypto"
import path from "node:path"
import { createClient, REALTIME_SUBSCRIBE_STATES, type SupabaseClient } from "@supabase/supabase-js"
import { afterEach, beforeAll, describe, expect, it } from "vitest"
import WebSocket from "ws"
import { approvedAccount, DATA_DIR, KEY, memoryStorage, URL_BASE, type Account } from "./env"

type Transport = NonNullable<NonNullable<Parameters<typeof createClient>[2]>["realtime"]>["transport"]

const clients: SupabaseClient[] = []
function live(token?: string): SupabaseClient {
  const c = createClient(URL_BASE, KEY, {
    auth: { persistSession: false, storage: memoryStorage(), autoRefreshToken: false, detectSessionInUrl: false },
    realtime: { transport: WebSocket as unknown as Transport, heartbeatIntervalMs: 5000 },
  })
  if (token) void c.realtime.setAuth(token)
  clients.push(c)
  return c
}

afterEach(async () => {
  await Promise.all(clients.splice(0).map((c) => c.removeAllChannels()))
})

/** SQL as the cluster's superuser over its private socket. */
function sql(text: string, vars: Record<string, string> = {}): string {
  const args = ["-h", path.join(DATA_DIR, "pg"), "-U", "postgres", "-d", "postgres", "-X", "-q", "-At"]
  args.push("-v", "ON_ERROR_STOP=1")
  for (const [k, v] of Object.entries(vars)) args.push("-v", `${k}=${v}`)
  return execFileSync("psql", args, { input: text, encoding: "utf8" }).trim()
}

/** A verified sender address, so that the account may have mail filed. */
function sender(a: Account): string {
  const email = `${randomBytes(4).toString("hex")}@sender.example.org`
  sql("insert into public.user_inbound_address (user_id, email, verified_at) values (:'u', :'e', now())", {
    u: a.userId,
    e: email,
  })
  return email
}

function capture(a: Account, from: string, subject: string): string {
  const envelope = JSON.stringify({
    from_addr: from,
    to: ["capture@kelvoria.local"],
    message_id: randomBytes(6).toString("hex"),
  })
  return sql("select app.capture_mail(:'u', :'env'::jsonb, :'s', '<p>hello</p>', '[]')", {
    u: a.userId,
    env: envelope,
    s: subject,
  })
}

interface Change {
  eventType: string
  new: Record<string, unknown>
}

async function listen(c: SupabaseClient): Promise<Change[]> {
  const changes: Change[] = []
  const channel = c
    .channel(`mail:new:${randomBytes(3).toString("hex")}`)
    .on("postgres_changes", { event: "INSERT", schema: "public", table: "mail_details" }, (p) => void changes.push(p))
  await new Promise<void>((resolve, reject) => {
    channel.subscribe((status, err) => {
      if (status === REALTIME_SUBSCRIBE_STATES.SUBSCRIBED) resolve()
      else reject(new Error(`${status}: ${err?.message ?? ""}`))
    })
  })
  return changes
}

async function until<T>(probe: () => T | undefined, ms = 5000): Promise<T> {
  const end = Date.now() + ms
  for (;;) {
    const v = probe()
    if (v !== undefined) return v
    if (Date.now() > end) throw new Error("timed out waiting")
    await new Promise((r) => setTimeout(r, 20))
  }
}

let alice: Account
let bob: Account

beforeAll(async () => {
  ;[alice, bob] = await Promise.all([approvedAccount("mail-a"), approvedAccount("mail-b")])
})

describe("new mail on the live channel", () => {
  it("tells each user of their own new mail only, and an anonymous listener of none", async () => {
    const aliceHears = await listen(live(alice.accessToken))
    const bobHears = await listen(live(bob.accessToken))
    const anonHears = await listen(live())

    const alicesMail = capture(alice, sender(alice), "For Alice")
    const bobsMail = capture(bob, sender(bob), "For Bob")

    const a = await until(() => aliceHears[0])
    expect(a.new).toMatchObject({ item_id: alicesMail })
    await until(() => bobHears[0])
    // Bob's own mail went out after Alice's: had hers reached him, it would be here by now.
    expect(bobHears.map((c) => c.new.item_id)).toEqual([bobsMail])
    expect(aliceHears.map((c) => c.new.item_id)).toEqual([alicesMail])
    expect(anonHears).toEqual([])
  })
})
