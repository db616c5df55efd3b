// Faults under a running gateway, on a gateway and data directory of its own
// so the other files never see the outage: the database process killed
// during an upload and under a live subscription, the gateway itself killed,
// and a database that cannot come back.
import { execFileSync, spawn, type ChildProcess } from "node:child_process"
import { randomBytes } from "node:crypto"
import { appendFileSync, chmodSync, mkdtempSync, readdirSync, readFileSync, rmSync } from "node:fs"
import { connect, createServer } from "node:net"
import { tmpdir } from "node:os"
import path from "node:path"
import { createClient, type SupabaseClient } from "@supabase/supabase-js"
import { afterAll, beforeAll, describe, expect, it } from "vitest"
import WebSocket from "ws"

const ROOT = path.resolve(new URL(".", import.meta.url).pathname, "../../..")
const BIN = process.env.KELVORIA_BACKEND_BIN ?? path.join(ROOT, "build/backend/gateway/kelvoria-backend")
const KEY = `sb_publishable_fault_${randomBytes(8).toString("hex")}`
const sleep = (ms: number) => new Promise((r) => setTimeout(r, ms))

let tmp = ""
let data = ""
let base = ""
let port = 0
let gateway: ChildProcess | null = null
let exited: Promise<number | null> = Promise.resolve(null)
let log = ""

function freePort(): Promise<number> {
  return new Promise((resolve) => {
    const s = createServer().listen(0, "127.0.0.1", () => {
      const p = (s.address() as { port: number }).port
      s.close(() => resolve(p))
    })
  })
}

async function health(): Promise<number> {
  try {
    return (await fetch(`${base}/auth/v1/health`, { signal: AbortSignal.timeout(2000) })).status
  } catch {
    return 0
  }
}

async function until(what: string, ok: () => Promise<boolean>, ms: number, step = 100): Promise<number> {
  const start = Date.now()
  while (Date.now() - start < ms) {
    if (await ok()) return Date.now() - start
    await sleep(step)
  }
  throw new Error(`${what} not within ${ms} ms; gateway log:\n${log.slice(-3000)}`)
}

async function startGateway() {
  gateway = spawn(BIN, ["--data-dir", data, "--port", String(port), "--publishable-key", KEY], {
    stdio: ["ignore", "pipe", "pipe"],
  })
  const keep = (d: Buffer) => {
    log += d.toString()
    appendFileSync(path.join(tmp, "gateway.log"), d)
  }
  gateway.stdout!.on("data", keep)
  gateway.stderr!.on("data", keep)
  const child = gateway
  let gone = false
  exited = new Promise((resolve) => {
    child.on("exit", (code) => ((gone = true), resolve(code)))
    child.on("error", (e) => ((gone = true), (log += `${e.message}\n`), resolve(null)))
  })
  await until("the gateway answering", async () => gone || (await health()) === 200, 180_000, 300)
  if (gone) throw new Error(`the gateway did not start:\n${log.slice(-3000)}`)
}

function killPostmaster() {
  const pid = Number(readFileSync(path.join(data, "pg", "postmaster.pid"), "utf8").split("\n")[0])
  process.kill(pid, "SIGKILL")
  return pid
}

function memoryStorage() {
  const items = new Map<string, string>()
  return {
    getItem: (k: string) => items.get(k) ?? null,
    setItem: (k: string, v: string) => void items.set(k, v),
    removeItem: (k: string) => void items.delete(k),
  }
}

type Transport = NonNullable<NonNullable<Parameters<typeof createClient>[2]>["realtime"]>["transport"]
const newClient = (): SupabaseClient =>
  createClient(base, KEY, {
    auth: { persistSession: true, storage: memoryStorage(), autoRefreshToken: false, detectSessionInUrl: false },
    realtime: { transport: WebSocket as unknown as Transport },
  })

interface User {
  client: SupabaseClient
  id: string
  token: string
}
let user: User

async function approvedUser(): Promise<User> {
  const c = newClient()
  const email = `fault.${randomBytes(5).toString("hex")}@example.com`
  const pw = `Pw-${randomBytes(9).toString("base64url")}9a`
  const { data: up, error } = await c.auth.signUp({
    email,
    password: pw,
    options: { data: { display_name: `Fault ${randomBytes(3).toString("hex")}` } },
  })
  if (error) throw error
  const adm = newClient()
  const adminPw = readFileSync(path.join(data, "admin-password.txt"), "utf8").trim()
  const signedIn = await adm.auth.signInWithPassword({ email: "admin@kelvoria.local", password: adminPw })
  if (signedIn.error) throw signedIn.error
  const approved = await adm.rpc("set_user_approved", { p_user: up.user!.id, p_approved: true })
  if (approved.error) throw approved.error
  return { client: c, id: up.user!.id, token: up.session!.access_token }
}

/** A message on a thread, as the cluster's superuser over its private socket. */
function post(anchor: string, body: string) {
  execFileSync(
    "psql",
    ["-h", path.join(data, "pg"), "-U", "postgres", "-d", "postgres", "-X", "-q", "-v", "ON_ERROR_STOP=1"].concat([
      "-v",
      `a=${anchor}`,
      "-v",
      `u=${user.id}`,
      "-v",
      `b=${body}`,
    ]),
    { input: "insert into public.messages (anchor_id, author_id, body) values (:'a', :'u', :'b')", encoding: "utf8" },
  )
}

const storedContents = () => readdirSync(path.join(data, "storage", "objects")).length
const leftovers = () => readdirSync(path.join(data, "storage", "tmp")).length

beforeAll(async () => {
  tmp = mkdtempSync(path.join(tmpdir(), "kelvoria-fault-"))
  // The database runs as the postgres account when we are root.
  chmodSync(tmp, 0o755)
  data = path.join(tmp, "data")
  port = await freePort()
  base = `http://127.0.0.1:${port}`
  await startGateway()
  user = await approvedUser()
}, 240_000)

afterAll(async () => {
  if (gateway && gateway.exitCode === null && gateway.signalCode === null) {
    gateway.kill("SIGTERM")
    await exited
  }
  rmSync(tmp, { recursive: true, force: true })
}, 120_000)

describe("the database process killed under a running gateway", () => {
  it("fails an upload in flight cleanly, answers 503 meanwhile and serves again within seconds", async () => {
    const files = user.client.storage.from("files")
    expect((await files.upload(`${user.id}/before.txt`, Buffer.from("before"))).error).toBeNull()
    const contentsBefore = storedContents()

    const key = `${user.id}/during.bin`
    const body = Buffer.alloc(4 * 1024 * 1024, 7)
    const socket = connect(port, "127.0.0.1")
    let answer = ""
    socket.on("data", (d: Buffer) => (answer += d.toString()))
    const answered = new Promise<void>((resolve) => socket.on("close", () => resolve()))
    await new Promise<void>((resolve) => socket.on("connect", () => resolve()))
    socket.write(
      `POST /storage/v1/object/files/${key} HTTP/1.1\r\nHost: x\r\napikey: ${KEY}\r\n` +
        `authorization: Bearer ${user.token}\r\ncontent-type: application/octet-stream\r\n` +
        `content-length: ${body.length}\r\nconnection: close\r\n\r\n`,
    )
    // All but the tail goes before the kill; the tail right after the outage
    // shows, so the upload ends (and asks to be recorded) during it.
    const cut = body.length - 64 * 1024
    await new Promise<void>((resolve) => socket.write(body.subarray(0, cut), () => resolve()))
    await sleep(200)

    killPostmaster()
    await until("health saying 503", async () => (await health()) === 503, 10_000, 20)
    const duringRest = fetch(`${base}/rest/v1/rpc/my_status`, {
      method: "POST",
      headers: { apikey: KEY, authorization: `Bearer ${user.token}`, "content-type": "application/json" },
      body: "{}",
    })
    socket.end(body.subarray(cut))
    await answered
    expect(answer).toMatch(/^HTTP\/1.1 503/)
    const rest = await duringRest
    expect(rest.status).toBe(503)
    expect(((await rest.json()) as { message: string }).message).toMatch(/database is restarting/)

    const tookMs = await until("health saying 200 again", async () => (await health()) === 200, 30_000)
    expect(tookMs).toBeLessThan(20_000)

    // Nothing of the failed upload: no object, no content, no temporary file.
    expect((await files.download(key)).data).toBeNull()
    expect((await files.list(user.id)).data!.map((o) => o.name)).toEqual(["before.txt"])
    expect(storedContents()).toBe(contentsBefore)
    expect(leftovers()).toBe(0)

    // The same session works again, without the gateway being restarted.
    expect((await user.client.rpc("my_status")).error).toBeNull()
    expect((await files.upload(key, Buffer.from("after"))).error).toBeNull()
    expect(await (await files.download(key)).data!.text()).toBe("after")
    expect(await (await files.download(`${user.id}/before.txt`)).data!.text()).toBe("before")
    expect(log).toMatch(/PostgreSQL is back/)
  }, 90_000)

  it("resumes a realtime subscription on its own once the database is back", async () => {
    const { data: anchor, error } = await user.client.rpc("create_item", { p_type: "note", p_title: "Thread" })
    expect(error).toBeNull()
    const live = newClient()
    await live.realtime.setAuth(user.token)
    const bodies: unknown[] = []
    const statuses: string[] = []
    const channel = live
      .channel(`messages:${String(anchor)}`)
      .on(
        "postgres_changes",
        { event: "INSERT", schema: "public", table: "messages", filter: `anchor_id=eq.${String(anchor)}` },
        (p) => void bodies.push(p.new.body),
      )
      .subscribe((status) => void statuses.push(status))
    try {
      await until("the channel joining", async () => statuses.includes("SUBSCRIBED"), 10_000, 20)
      post(String(anchor), "before")
      await until("the change before the outage", async () => bodies.length === 1, 10_000, 20)

      const losses = () => log.split("realtime: lost the database connection").length
      const lostBefore = losses()
      killPostmaster()
      await until("health saying 503", async () => (await health()) === 503, 10_000, 20)
      await until("health saying 200 again", async () => (await health()) === 200, 30_000)
      // The change source went through the outage too, not only the pool.
      await until("the change source noticing", async () => losses() > lostBefore, 10_000, 20)

      // The same subscription, whether the client had to join again or not.
      const start = Date.now()
      post(String(anchor), "after")
      await until("the change after the outage", async () => bodies.length === 2, 10_000, 20)
      expect(Date.now() - start).toBeLessThan(10_000)
      expect(bodies).toEqual(["before", "after"])
      expect(statuses.at(-1)).toBe("SUBSCRIBED")
      expect(channel.state).toBe("joined")
    } finally {
      await live.removeAllChannels()
    }
  }, 90_000)
})

describe("the gateway itself killed", () => {
  it("starts again on the same data directory with nothing lost", async () => {
    const files = user.client.storage.from("files")
    expect((await files.upload(`${user.id}/kept.txt`, Buffer.from("kept"))).error).toBeNull()
    gateway!.kill("SIGKILL")
    await exited
    await startGateway()
    expect(await (await files.download(`${user.id}/kept.txt`)).data!.text()).toBe("kept")
    expect((await user.client.rpc("my_status")).error).toBeNull()
  }, 240_000)
})

describe("a database that cannot come back", () => {
  it("makes the gateway exit non-zero with the reason", async () => {
    // Settings PostgreSQL refuses to start with.
    appendFileSync(path.join(data, "pg", "postgresql.conf"), "\nshared_buffers = 'not a size'\n")
    killPostmaster()
    const code = await Promise.race([exited, sleep(90_000).then(() => "still running")])
    expect(code).not.toBe(0)
    expect(code).not.toBe("still running")
    expect(log).toMatch(/PostgreSQL could not be restarted after \d+ attempts/)
  }, 120_000)
})
