// Live changes through the official client with `ws` as its WebSocket: a
// thread's subscription as the message pages make it, readers limited by the
// rows they may read, tokens that expire or are forged, and hostile input.
import { execFileSync } from "node:child_process"
import { createHmac, randomBytes } from "node:crypto"
import { readFileSync } from "node:fs"
import { connect, type Socket } from "node:net"
import path from "node:path"
import {
  createClient,
  REALTIME_SUBSCRIBE_STATES,
  type RealtimeChannel,
  type SupabaseClient,
} from "@supabase/supabase-js"
import { afterEach, beforeAll, describe, expect, it } from "vitest"
import WebSocket from "ws"
import { approvedAccount, DATA_DIR, healthy, KEY, memoryStorage, secret, URL_BASE, type Account } from "./env"

type Transport = NonNullable<NonNullable<Parameters<typeof createClient>[2]>["realtime"]>["transport"]
const WS_URL = URL_BASE.replace(/^http/, "ws") + "/realtime/v1/websocket"

const jwtSecret = (): string =>
  (JSON.parse(readFileSync(path.join(DATA_DIR, "secrets.json"), "utf8")) as { jwt_secret: string }).jwt_secret

function sign(claims: Record<string, unknown>, key = jwtSecret()): string {
  const part = (o: unknown) => Buffer.from(JSON.stringify(o)).toString("base64url")
  const body = `${part({ alg: "HS256", typ: "JWT" })}.${part(claims)}`
  return secret(`${body}.${createHmac("sha256", key).update(body).digest("base64url")}`)
}

/** The claims of a user's access token with another expiry. */
function tokenOf(a: Account, exp: number, key?: string): string {
  const claims = JSON.parse(Buffer.from(a.accessToken.split(".")[1], "base64url").toString()) as object
  return sign({ ...claims, exp }, key)
}

const now = () => Math.floor(Date.now() / 1000)
const sleep = (ms: number) => new Promise((r) => setTimeout(r, ms))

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

let alice: Account
let bob: Account

beforeAll(async () => {
  ;[alice, bob] = await Promise.all([approvedAccount("rt-a"), approvedAccount("rt-b")])
})

afterEach(async () => {
  await Promise.all(clients.splice(0).map((c) => c.removeAllChannels()))
  expect(await healthy()).toBe(true)
})

async function anchorOf(a: Account, title = "Thread"): Promise<string> {
  const { data, error } = await a.client.rpc("create_item", { p_type: "note", p_title: title })
  if (error) throw error
  return data as string
}

/**
 * SQL as the cluster's superuser over its private socket: the REST interface
 * writes tables only through functions, and no message procedure exists yet.
 */
function sql(text: string, vars: Record<string, string> = {}): string {
  const args = [
    "-h",
    path.join(DATA_DIR, "pg"),
    "-U",
    "postgres",
    "-d",
    "postgres",
    "-X",
    "-q",
    "-At",
    "-v",
    "ON_ERROR_STOP=1",
  ]
  for (const [k, v] of Object.entries(vars)) args.push("-v", `${k}=${v}`)
  return execFileSync("psql", args, { input: text, encoding: "utf8" }).trim()
}

async function post(anchor: string, author: Account, body: string): Promise<string> {
  return sql("insert into public.messages (anchor_id, author_id, body) values (:'a', :'u', :'b') returning id", {
    a: anchor,
    u: author.userId,
    b: body,
  })
}

const edit = (id: string, body: string) =>
  sql("update public.messages set body = :'b' where id = :'i'", { b: body, i: id })
const remove = (id: string) => sql("delete from public.messages where id = :'i'", { i: id })

interface Change {
  eventType: string
  new: Record<string, unknown>
  old: Record<string, unknown>
  table: string
  schema: string
  commit_timestamp: string
}

/** A thread's subscription as the message pages make it; resolves once subscribed. */
async function subscribe(
  c: SupabaseClient,
  anchor: string,
  event: "*" | "INSERT" | "UPDATE" | "DELETE" = "*",
  table = "messages",
  filter = `anchor_id=eq.${anchor}`,
): Promise<{ channel: RealtimeChannel; changes: Change[]; system: Record<string, unknown>[] }> {
  const changes: Change[] = []
  const system: Record<string, unknown>[] = []
  const channel = c
    .channel(`messages:${anchor}:${randomBytes(3).toString("hex")}`)
    .on("postgres_changes", { event, schema: "public", table, filter }, (p) => void changes.push(p))
    .on("system", {}, (p: Record<string, unknown>) => void system.push(p))
  await new Promise<void>((resolve, reject) => {
    channel.subscribe((status, err) => {
      if (status === REALTIME_SUBSCRIBE_STATES.SUBSCRIBED) resolve()
      else reject(Object.assign(new Error(`${status}: ${err?.message ?? ""}`), { status }))
    })
  })
  return { channel, changes, system }
}

async function until<T>(probe: () => T | undefined, ms = 5000): Promise<T> {
  const end = Date.now() + ms
  for (;;) {
    const v = probe()
    if (v !== undefined) return v
    if (Date.now() > end) throw new Error("timed out waiting")
    await sleep(20)
  }
}

describe("changes of a message thread", () => {
  it("delivers insert, update and delete of the filtered thread only", async () => {
    const anchor = await anchorOf(alice)
    const other = await anchorOf(alice, "Other thread")
    const sub = await subscribe(live(alice.accessToken), anchor)

    await post(other, alice, "elsewhere")
    const id = await post(anchor, alice, "first")
    const ins = await until(() => sub.changes.find((c) => c.eventType === "INSERT"))
    expect(ins).toMatchObject({ schema: "public", table: "messages", new: { id, anchor_id: anchor, body: "first" } })
    expect(Date.parse(ins.commit_timestamp)).not.toBeNaN()

    edit(id, "edited")
    const upd = await until(() => sub.changes.find((c) => c.eventType === "UPDATE"))
    expect(upd.new).toMatchObject({ id, body: "edited" })
    expect(upd.old).toEqual({ id })

    remove(id)
    const del = await until(() => sub.changes.find((c) => c.eventType === "DELETE"))
    // Only the key of a row that is gone.
    expect(del.old).toEqual({ id })
    expect(del.new).toEqual({})
    expect(sub.changes.map((c) => c.eventType)).toEqual(["INSERT", "UPDATE", "DELETE"])
  })

  it("sends each subscription only the events it asked for", async () => {
    const anchor = await anchorOf(alice)
    const c = live(alice.accessToken)
    const inserts = await subscribe(c, anchor, "INSERT")
    const deletes = await subscribe(c, anchor, "DELETE")
    const id = await post(anchor, alice, "one")
    remove(id)
    await until(() => deletes.changes[0])
    expect(inserts.changes.map((x) => x.eventType)).toEqual(["INSERT"])
    expect(deletes.changes.map((x) => x.eventType)).toEqual(["DELETE"])
  })

  it("gives a second user nothing of the first one's private thread, not even deletions", async () => {
    const mine = await anchorOf(alice)
    const bobs = await anchorOf(bob)
    const aliceSub = await subscribe(live(alice.accessToken), mine)
    const bobPeek = await subscribe(live(bob.accessToken), mine)
    const bobOwn = await subscribe(live(bob.accessToken), bobs)
    const anonPeek = await subscribe(live(), mine)

    const id = await post(mine, alice, "private")
    await post(bobs, bob, "bob's own")
    remove(id)
    await until(() => aliceSub.changes.find((c) => c.eventType === "DELETE"))
    await until(() => bobOwn.changes[0])
    await sleep(300)
    expect(bobPeek.changes).toEqual([])
    expect(anonPeek.changes).toEqual([])
    expect(bobOwn.changes[0].new).toMatchObject({ body: "bob's own" })
  })
})

describe("the change source", () => {
  it("picks up again after losing its database connection, with the changes made meanwhile", async () => {
    const anchor = await anchorOf(alice)
    const sub = await subscribe(live(alice.accessToken), anchor, "INSERT")
    const dropped = sql(
      "select count(pg_terminate_backend(pid)) from pg_stat_activity where application_name = 'kelvoria-realtime'",
    )
    expect(Number(dropped)).toBeGreaterThan(0)
    await post(anchor, alice, "while away")
    await post(anchor, alice, "and after")
    await until(() => (sub.changes.length === 2 ? sub.changes : undefined), 10_000)
    expect(sub.changes.map((x) => x.new.body)).toEqual(["while away", "and after"])
  })
})

describe("tokens", () => {
  it("refuses a join with an expired or forged token", async () => {
    const anchor = await anchorOf(alice)
    const cases: [string, string, RegExp][] = [
      ["expired", tokenOf(alice, now() - 10), /expired/i],
      ["forged", tokenOf(alice, now() + 600, "not-the-secret-" + randomBytes(16).toString("hex")), /invalid token/i],
      ["garbage", secret("not.a.token-" + randomBytes(6).toString("hex")), /invalid token/i],
    ]
    for (const [label, token, message] of cases) {
      const err = await subscribe(live(token), anchor).then(
        () => null,
        (e: Error) => e,
      )
      expect(err?.message, label).toMatch(/^CHANNEL_ERROR/)
      expect(err?.message, label).toMatch(message)
    }
  })

  it("stops delivering when the token expires and resumes with a fresh access token", async () => {
    const anchor = await anchorOf(alice)
    const c = live(tokenOf(alice, now() + 3))
    const sub = await subscribe(c, anchor, "INSERT")
    await post(anchor, alice, "before")
    await until(() => sub.changes[0])

    await sleep(3500)
    await post(anchor, alice, "while expired")
    await until(() => sub.system.find((s) => /expired/i.test(String(s.message))))
    await sleep(300)
    expect(sub.changes).toHaveLength(1)

    await c.realtime.setAuth(tokenOf(alice, now() + 600))
    await sleep(200)
    await post(anchor, alice, "after")
    await until(() => sub.changes.find((x) => x.new.body === "after"))
    expect(sub.changes.map((x) => x.new.body)).toEqual(["before", "after"])
  })

  it("a refreshed token of another user reads as that user", async () => {
    const anchor = await anchorOf(alice)
    const c = live(alice.accessToken)
    const sub = await subscribe(c, anchor, "INSERT")
    await c.realtime.setAuth(tokenOf(bob, now() + 600))
    await sleep(200)
    await post(anchor, alice, "not for bob")
    await sleep(500)
    expect(sub.changes).toEqual([])
  })
})

describe("channel errors and hostile input", () => {
  it("answers joins for a missing table, column or a malformed filter with a clear error", async () => {
    const anchor = await anchorOf(alice)
    const cases: [string, string, RegExp][] = [
      ["no_such_table", `anchor_id=eq.${anchor}`, /table public\.no_such_table does not exist/],
      ["items", `id=eq.${anchor}`, /not in publication/],
      ["messages", `nope=eq.${anchor}`, /column nope does not exist/],
      ["messages", "anchor_id=eq.not-a-uuid", /invalid filter.*uuid/],
      ["messages", "anchor_id=like.x", /malformed filter/],
      ["messages", "anchor_id", /malformed filter/],
    ]
    for (const [table, filter, message] of cases) {
      const err = await subscribe(live(alice.accessToken), anchor, "*", table, filter).then(
        () => null,
        (e: Error) => e,
      )
      expect(err?.message, `${table} ${filter}`).toMatch(/^CHANNEL_ERROR/)
      expect(err?.message, `${table} ${filter}`).toMatch(message)
    }
    // The server still serves subscriptions.
    const sub = await subscribe(live(alice.accessToken), anchor)
    await post(anchor, alice, "still here")
    await until(() => sub.changes[0])
  })

  it("closes a connection that sends garbage frames, with a protocol error, and keeps serving", async () => {
    const cases: [string, Buffer, number][] = [
      ["unmasked frame", Buffer.from([0x81, 0x02, 0x68, 0x69]), 1002],
      ["reserved bits", Buffer.from([0xf1, 0x80, 0, 0, 0, 0]), 1002],
      ["random bytes", Buffer.from([0x8f, 0xff, 1, 2, 3, 4, 5, 6, 7, 8, 9]), 1002],
      ["not JSON", maskedText("{{{"), 1007],
    ]
    for (const [label, bytes, code] of cases) {
      const { socket, rest } = await handshake()
      const frames = readFrames(socket, rest)
      socket.write(bytes)
      const close = await frames.close
      expect(close.code, label).toBe(code)
      expect(close.reason.length, label).toBeGreaterThan(0)
      await frames.ended
    }
    // A well-behaved client on the same server: heartbeat answered.
    const ws = new WebSocket(`${WS_URL}?apikey=${KEY}&vsn=2.0.0`)
    await new Promise((r, j) => ws.once("open", r).once("error", j))
    const reply = new Promise<unknown>((r) => ws.once("message", (d: Buffer) => r(JSON.parse(d.toString()))))
    ws.send(JSON.stringify([null, "1", "phoenix", "heartbeat", {}]))
    expect(await reply).toEqual([null, "1", "phoenix", "phx_reply", { status: "ok", response: {} }])
    ws.close()
  })

  it("drops a member that stops reading rather than keep its backlog, and serves the others", async () => {
    const topic = `realtime:flood-${randomBytes(4).toString("hex")}`
    const join = JSON.stringify(["1", "1", topic, "phx_join", { config: { broadcast: { self: false } } }])

    // A member that joins and then reads nothing more.
    const { socket, rest } = await handshake()
    const frames = readFrames(socket, rest)
    socket.write(maskedText(join))
    await until(() => (frames.seen().includes("phx_reply") ? true : undefined))
    socket.pause()
    let lateBytes = 0
    const dropped = new Promise<void>((r) => socket.once("close", () => r()))

    const open = async () => {
      const ws = new WebSocket(`${WS_URL}?apikey=${KEY}&vsn=2.0.0`)
      await new Promise((r, j) => ws.once("open", r).once("error", j))
      const joined = new Promise((r) => ws.once("message", r))
      ws.send(join)
      await joined
      return ws
    }
    const reader = await open()
    let received = 0
    reader.on("message", () => void received++)
    const sender = await open()
    const blob = "x".repeat(512 * 1024)
    const count = 40 // 20 MiB, far past what the gateway keeps for one client
    // Paced by the reader, which keeps up; the silent member falls behind.
    for (let i = 0; i < count; i++) {
      sender.send(
        JSON.stringify([null, null, topic, "broadcast", { type: "broadcast", event: "e", payload: { blob } }]),
      )
      await until(() => (received === i + 1 ? true : undefined))
    }
    socket.on("data", (d: Buffer) => void (lateBytes += d.length))
    socket.resume()
    await dropped
    expect(lateBytes).toBeLessThan(count * blob.length)
    reader.close()
    sender.close()
  })

  it("slows down a member that floods the channel, and the others stay connected", async () => {
    const topic = `realtime:burst-${randomBytes(4).toString("hex")}`
    const open = async () => {
      const ws = new WebSocket(`${WS_URL}?apikey=${KEY}&vsn=2.0.0`)
      await new Promise((r, j) => ws.once("open", r).once("error", j))
      const joined = new Promise((r) => ws.once("message", r))
      ws.send(JSON.stringify(["1", "1", topic, "phx_join", { config: {} }]))
      await joined
      return ws
    }
    const reader = await open()
    const sender = await open()
    const refusals: string[] = []
    sender.on("message", (d: Buffer) => {
      const [, , , event, payload] = JSON.parse(d.toString()) as [
        unknown,
        unknown,
        string,
        string,
        { response?: { reason?: string } },
      ]
      if (event === "phx_reply" && payload.response?.reason) refusals.push(payload.response.reason)
    })
    for (let i = 0; i < 3000; i++)
      sender.send(
        JSON.stringify([null, String(i), topic, "broadcast", { type: "broadcast", event: "e", payload: { i } }]),
      )
    await until(() => (refusals.length > 0 ? true : undefined))
    expect(refusals[0]).toMatch(/too many broadcasts/)
    const reply = new Promise<string>((r) =>
      reader.on("message", (d: Buffer) => {
        if (d.toString().includes('"hb"')) r(d.toString())
      }),
    )
    reader.send(JSON.stringify([null, "hb", "phoenix", "heartbeat", {}]))
    expect(await reply).toContain('"ok"')
    reader.close()
    sender.close()
  })

  it("refuses an upgrade without a valid API key", async () => {
    for (const query of ["?vsn=2.0.0", "?apikey=wrong&vsn=2.0.0"]) {
      const ws = new WebSocket(WS_URL + query)
      const status = await new Promise<number>((resolve) => {
        ws.once("unexpected-response", (_req, res) => resolve(res.statusCode ?? 0))
        ws.once("open", () => resolve(101))
        ws.once("error", () => undefined)
      })
      expect(status, query).toBe(401)
      ws.terminate()
    }
  })

  it("relays broadcasts between the members of a channel", async () => {
    const topic = `room-${randomBytes(4).toString("hex")}`
    const got: unknown[] = []
    const join = (c: SupabaseClient, listen: boolean) =>
      new Promise<RealtimeChannel>((resolve, reject) => {
        const ch = c.channel(topic, { config: { broadcast: { ack: true } } })
        if (listen) ch.on("broadcast", { event: "moved" }, (p) => void got.push(p.payload))
        ch.subscribe((s) => (s === REALTIME_SUBSCRIBE_STATES.SUBSCRIBED ? resolve(ch) : reject(new Error(s))))
      })
    await join(live(bob.accessToken), true)
    const sender = await join(live(alice.accessToken), true)
    expect(await sender.send({ type: "broadcast", event: "moved", payload: { x: 1 } })).toBe("ok")
    await until(() => got[0])
    await sleep(200)
    // The sender did not ask for its own messages.
    expect(got).toEqual([{ x: 1 }])
  })
})

function maskedText(text: string): Buffer {
  const payload = Buffer.from(text)
  const mask = randomBytes(4)
  const head = payload.length < 126 ? 2 : 4
  const out = Buffer.alloc(head + 4 + payload.length)
  out[0] = 0x81
  if (head === 2) out[1] = 0x80 | payload.length
  else {
    out[1] = 0x80 | 126
    out.writeUInt16BE(payload.length, 2)
  }
  mask.copy(out, head)
  for (let i = 0; i < payload.length; i++) out[head + 4 + i] = payload[i] ^ mask[i % 4]
  return out
}

/** A raw WebSocket handshake, so the test can send what no library would. */
async function handshake(): Promise<{ socket: Socket; rest: Buffer }> {
  const url = new URL(URL_BASE)
  const socket = connect(Number(url.port), url.hostname)
  await new Promise((r, j) => socket.once("connect", r).once("error", j))
  socket.write(
    `GET /realtime/v1/websocket?apikey=${KEY}&vsn=2.0.0 HTTP/1.1\r\nHost: ${url.host}\r\n` +
      `Upgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Version: 13\r\n` +
      `Sec-WebSocket-Key: ${randomBytes(16).toString("base64")}\r\n\r\n`,
  )
  let buf = Buffer.alloc(0)
  for (;;) {
    const chunk: Buffer = await new Promise((r) => socket.once("data", r))
    buf = Buffer.concat([buf, chunk])
    const end = buf.indexOf("\r\n\r\n")
    if (end >= 0) {
      expect(buf.subarray(0, 12).toString()).toBe("HTTP/1.1 101")
      return { socket, rest: buf.subarray(end + 4) }
    }
  }
}

function readFrames(socket: Socket, first: Buffer) {
  let buf = first
  let resolveClose: (v: { code: number; reason: string }) => void = () => undefined
  const close = new Promise<{ code: number; reason: string }>((r) => (resolveClose = r))
  const scan = () => {
    while (buf.length >= 2) {
      const len = buf[1] & 0x7f
      if (len > 125 || buf.length < 2 + len) return
      if ((buf[0] & 0x0f) === 8) {
        resolveClose({ code: buf.readUInt16BE(2), reason: buf.subarray(4, 2 + len).toString() })
      }
      buf = buf.subarray(2 + len)
    }
  }
  let all = first.toString("latin1")
  socket.on("data", (d: Buffer) => {
    all += d.toString("latin1")
    buf = Buffer.concat([buf, d])
    scan()
  })
  scan()
  const ended = new Promise((r) => socket.once("close", r))
  const seen = () => all
  return { close, ended, seen }
}
