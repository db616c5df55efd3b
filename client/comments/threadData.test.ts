// The live channel with the real realtime client over a scripted socket: the
// server answers joins at once and holds leaves until the test lets them go,
// the window in which a thread closed and opened again meets its old channel.
import { RealtimeClient } from "@supabase/realtime-js"
import { afterEach, describe, expect, it, vi } from "vitest"

const server = vi.hoisted(() => ({
  sockets: [] as { receive: (frame: unknown[]) => void }[],
  joins: [] as string[],
  heldLeaves: [] as (() => void)[],
}))

class ScriptedSocket {
  static readonly CONNECTING = 0
  static readonly OPEN = 1
  static readonly CLOSING = 2
  static readonly CLOSED = 3
  readyState = ScriptedSocket.CONNECTING
  binaryType = "arraybuffer"
  onopen: ((e: unknown) => void) | null = null
  onmessage: ((e: { data: string }) => void) | null = null
  onclose: ((e: unknown) => void) | null = null
  onerror: ((e: unknown) => void) | null = null
  constructor(readonly url: string) {
    server.sockets.push(this)
    setTimeout(() => {
      this.readyState = ScriptedSocket.OPEN
      this.onopen?.({})
    })
  }
  receive(frame: unknown[]) {
    this.onmessage?.({ data: JSON.stringify(frame) })
  }
  send(data: string) {
    const [joinRef, ref, topic, event, payload] = JSON.parse(data) as [
      string,
      string,
      string,
      string,
      { config?: { postgres_changes?: object[] } },
    ]
    const reply = (response: object) => this.receive([joinRef, ref, topic, "phx_reply", { status: "ok", response }])
    if (event === "phx_join") {
      server.joins.push(topic)
      const changes = (payload.config?.postgres_changes ?? []).map((f, i) => ({ ...f, id: i + 1 }))
      setTimeout(() => reply({ postgres_changes: changes }))
    } else if (event === "phx_leave") server.heldLeaves.push(() => reply({}))
    else reply({})
  }
  close() {
    this.readyState = ScriptedSocket.CLOSED
    this.onclose?.({ code: 1000 })
  }
}

const realtime = vi.hoisted((): { client: unknown } => ({ client: null }))
vi.mock("../data/backend", () => ({
  get backend() {
    return realtime.client
  },
}))

import { watchThread } from "./threadData"

const ANCHOR = "33333333-3333-4333-8333-333333333333"
const TOPIC = `realtime:messages:${ANCHOR}`

function newClient() {
  realtime.client = new RealtimeClient("ws://realtime.test/realtime/v1", {
    transport: ScriptedSocket as unknown as typeof WebSocket,
    params: { apikey: "test" },
    heartbeatIntervalMs: 600_000,
  })
  return realtime.client as RealtimeClient
}

/** A change of a message row, as the server sends it to the joined topic. */
function change() {
  for (const s of server.sockets)
    s.receive([
      null,
      null,
      TOPIC,
      "postgres_changes",
      {
        ids: [1],
        data: { type: "INSERT", schema: "public", table: "messages", commit_timestamp: "", columns: [], record: {} },
      },
    ])
}

afterEach(() => {
  void (realtime.client as RealtimeClient | null)?.disconnect()
  server.sockets = []
  server.joins = []
  server.heldLeaves = []
})

describe("watchThread", () => {
  it("a thread opened again while its old channel is still leaving hears the next change", async () => {
    newClient()
    const first = vi.fn()
    const leave = watchThread(ANCHOR, first)
    await vi.waitFor(() => expect(first).toHaveBeenCalledTimes(1)) // subscribed
    leave()
    await vi.waitFor(() => expect(server.heldLeaves).toHaveLength(1))
    const again = vi.fn()
    const leaveAgain = watchThread(ANCHOR, again)
    for (const letGo of server.heldLeaves.splice(0)) letGo()
    await vi.waitFor(() => expect(again).toHaveBeenCalled()) // subscribed
    again.mockClear()
    change()
    await vi.waitFor(() => expect(again).toHaveBeenCalledTimes(1))
    expect(first).toHaveBeenCalledTimes(1)
    expect(server.joins).toEqual([TOPIC, TOPIC])
    leaveAgain()
  })

  it("two threads of one anchor both hear a change, and the channel stays until the last one closes", async () => {
    newClient()
    const one = vi.fn()
    const two = vi.fn()
    const leaveOne = watchThread(ANCHOR, one)
    await vi.waitFor(() => expect(one).toHaveBeenCalledTimes(1))
    const leaveTwo = watchThread(ANCHOR, two)
    one.mockClear()
    two.mockClear()
    change()
    await vi.waitFor(() => expect([one.mock.calls.length, two.mock.calls.length]).toEqual([1, 1]))
    leaveOne()
    change()
    await vi.waitFor(() => expect(two).toHaveBeenCalledTimes(2))
    expect(one).toHaveBeenCalledTimes(1)
    expect(server.heldLeaves).toHaveLength(0)
    expect(server.joins).toEqual([TOPIC])
    leaveTwo()
    await vi.waitFor(() => expect(server.heldLeaves).toHaveLength(1))
  })
})
