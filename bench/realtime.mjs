// Realtime bench driver (run by bench/realtime.sh against a gateway of its
// own): the latency from a message's insert to its delivery to 100 thread
// subscribers, beside a heartbeat round trip on the same connections and a
// lone subscriber, and the gateway's resident memory with 1,000 idle
// subscribers beside the idle gateway.
// Environment: URL, KEY, DATA_DIR, GATEWAY_PID, ROUNDS.
import { execFileSync, spawn } from "node:child_process"
import { readFileSync } from "node:fs"
import path from "node:path"
import WebSocket from "ws"

const { URL: BASE, KEY, DATA_DIR, GATEWAY_PID } = process.env
const ROUNDS = Number(process.env.ROUNDS ?? 50)
const WS_URL = `${BASE.replace(/^http/, "ws")}/realtime/v1/websocket?apikey=${encodeURIComponent(KEY)}&vsn=2.0.0`
const sleep = (ms) => new Promise((r) => setTimeout(r, ms))
const rssKiB = () => Number(/VmRSS:\s+(\d+)/.exec(readFileSync(`/proc/${GATEWAY_PID}/status`, "utf8"))[1])

async function api(p, body, token) {
  const res = await fetch(BASE + p, {
    method: "POST",
    headers: {
      apikey: KEY,
      "content-type": "application/json",
      ...(token ? { authorization: `Bearer ${token}` } : {}),
    },
    body: JSON.stringify(body),
  })
  if (!res.ok) throw new Error(`${p}: ${res.status} ${await res.text()}`)
  return res.json()
}

// One superuser psql for the writes, fed statement by statement.
const psql = spawn("psql", ["-h", path.join(DATA_DIR, "pg"), "-U", "postgres", "-d", "postgres", "-X", "-q", "-At"], {
  stdio: ["pipe", "ignore", "inherit"],
})
const sql = (text) => psql.stdin.write(text + "\n")
const lit = (s) => `'${String(s).replaceAll("'", "''")}'`

// Ten users; the first owns the thread, the others may read it.
const users = []
for (let i = 0; i < 10; i++) {
  const pw = `Bench-${Math.random().toString(36).slice(2)}A9`
  const s = await api("/auth/v1/signup", { email: `rt${i}.${Date.now()}@example.com`, password: pw })
  users.push({ id: s.user.id, token: s.access_token })
}
const setup = (text) =>
  execFileSync("psql", ["-h", path.join(DATA_DIR, "pg"), "-U", "postgres", "-d", "postgres", "-X", "-q", "-At"], {
    input: text,
  })
setup(`update public.profiles set approved = true where id in (${users.map((u) => lit(u.id)).join(", ")});`)
const anchor = await api("/rest/v1/rpc/create_item", { p_type: "note", p_title: "Bench thread" }, users[0].token)
setup(
  users
    .slice(1)
    .map(
      (u) =>
        `insert into public.item_access (item_id, user_id, level, item_type) values (${lit(anchor)}, ${lit(u.id)}, 'reader', 'note');`,
    )
    .join("\n"),
)

let refs = 0
function open(user, onChange) {
  return new Promise((resolve, reject) => {
    const ws = new WebSocket(WS_URL)
    const conn = { ws, pending: new Map() }
    ws.on("error", reject)
    ws.on("message", (data) => {
      const [, ref, , event, payload] = JSON.parse(String(data))
      if (event === "phx_reply" && conn.pending.has(ref)) {
        conn.pending.get(ref)(payload)
        conn.pending.delete(ref)
      } else if (event === "postgres_changes") {
        onChange?.(payload)
      }
    })
    conn.push = (topic, event, payload) =>
      new Promise((r) => {
        const ref = String(++refs)
        conn.pending.set(ref, r)
        ws.send(JSON.stringify([ref, ref, topic, event, payload]))
      })
    ws.on("open", async () => {
      const reply = await conn.push(`realtime:messages:${anchor}`, "phx_join", {
        access_token: user.token,
        config: {
          broadcast: { ack: false, self: false },
          presence: { key: "", enabled: false },
          private: false,
          postgres_changes: [
            { event: "INSERT", schema: "public", table: "messages", filter: `anchor_id=eq.${anchor}` },
          ],
        },
      })
      if (reply.status !== "ok") return reject(new Error(JSON.stringify(reply)))
      resolve(conn)
    })
  })
}

const pct = (xs, p) => {
  const s = [...xs].sort((a, b) => a - b)
  return s[Math.min(s.length - 1, Math.floor((p / 100) * s.length))]
}
const fmt = (x) => x.toFixed(1).padStart(8)

// Memory: the idle gateway, then 1,000 idle subscribers.
await sleep(500)
const idle = rssKiB()
const idlers = []
for (let i = 0; i < 1000; i += 50)
  idlers.push(...(await Promise.all(Array.from({ length: 50 }, (_, k) => open(users[(i + k) % 10])))))
await sleep(1000)
const withIdlers = rssKiB()
for (const c of idlers) c.ws.close()
await sleep(500)

// Latency from insert to delivery, stamped by the database clock.
async function latency(subscribers, rounds) {
  const samples = []
  let expected = 0
  let got = 0
  const conns = await Promise.all(
    Array.from({ length: subscribers }, (_, i) =>
      open(users[i % 10], (p) => {
        samples.push(Date.now() - Date.parse(p.data.record.created_at))
        got++
      }),
    ),
  )
  for (let r = 0; r < rounds; r++) {
    expected += subscribers
    sql(
      `insert into public.messages (anchor_id, author_id, body, created_at) ` +
        `values (${lit(anchor)}, ${lit(users[0].id)}, 'bench ${r}', clock_timestamp());`,
    )
    const end = Date.now() + 5000
    while (got < expected && Date.now() < end) await sleep(2)
    await sleep(10)
  }
  // Transport alone: a heartbeat round trip on the same connections.
  const rtt = []
  for (let r = 0; r < Math.min(rounds, 20); r++) {
    await Promise.all(
      conns.map(async (c) => {
        const t0 = performance.now()
        await c.push("phoenix", "heartbeat", {})
        rtt.push(performance.now() - t0)
      }),
    )
  }
  for (const c of conns) c.ws.close()
  return { samples, lost: expected - got, rtt }
}

const one = await latency(1, ROUNDS)
const hundred = await latency(100, ROUNDS)
psql.stdin.end()

console.log(`\n${"".padEnd(46)} ${"p50 ms".padStart(8)} ${"p95 ms".padStart(8)} ${"lost".padStart(6)}`)
const row = (label, xs, lost = 0) =>
  console.log(`${label.padEnd(46)} ${fmt(pct(xs, 50))} ${fmt(pct(xs, 95))} ${String(lost).padStart(6)}`)
row("heartbeat round trip, 100 connections (base)", hundred.rtt)
row(`insert to delivery, 1 subscriber (${ROUNDS} inserts)`, one.samples, one.lost)
row(`insert to delivery, 100 subscribers (${ROUNDS})`, hundred.samples, hundred.lost)
console.log(`\n${"gateway RSS".padEnd(46)} ${"MiB".padStart(8)}`)
console.log(`${"idle gateway (base)".padEnd(46)} ${fmt(idle / 1024)}`)
console.log(`${"with 1,000 idle subscribers".padEnd(46)} ${fmt(withIdlers / 1024)}`)
console.log(`${"per idle subscriber (KiB)".padEnd(46)} ${fmt((withIdlers - idle) / 1000)}`)
process.exit(0)
