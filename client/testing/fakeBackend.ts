// An in-memory stand-in for the backend client in unit tests: procedure calls
// go to one replaceable handler, table reads to rows kept per table, and the
// authentication calls are plain mocks with a signed-out session.
//
// Mock the backend module with
// `vi.mock(".../data/backend", async () => ({ backend: (await import(".../testing/fakeBackend")).fake.backend }))`
// and call `resetFake()` before each test.
import { vi } from "vitest"

export interface Answer {
  data: unknown
  error: unknown
}

export type RpcHandler = (name: string, body: Record<string, unknown>) => Answer | Promise<Answer>

export function ok(data: unknown = null): Answer {
  return { data, error: null }
}

/** A failure as the backend client reports it: a message that starts with a code. */
export function failure(message: string, code = "P0001"): Answer {
  return { data: null, error: { message, code, details: null, hint: null } }
}

/** A handler from a function that returns a call's data or throws its error. */
export function answering(answer: (name: string, body: Record<string, unknown>) => unknown): RpcHandler {
  return async (name, body) => {
    try {
      return ok(await answer(name, body))
    } catch (e) {
      return { data: null, error: e }
    }
  }
}

const unexpected: RpcHandler = (name) => failure(`unexpected call of ${name}`)

/** One table read: the table and each builder step with its arguments. */
export interface TableCall {
  table: string
  ops: [string, unknown[]][]
}

/** A live channel as the client opened it; tests fire its events by hand. */
export interface FakeChannel {
  name: string
  filters: unknown[]
  handlers: ((payload: unknown) => void)[]
  onStatus: ((status: string) => void) | null
  removed: boolean
  on(kind: string, filter: unknown, handler: (payload: unknown) => void): FakeChannel
  subscribe(onStatus?: (status: string) => void): FakeChannel
}

function fakeChannel(name: string): FakeChannel {
  const ch: FakeChannel = {
    name,
    filters: [],
    handlers: [],
    onStatus: null,
    removed: false,
    on(_kind, filter, handler) {
      ch.filters.push(filter)
      ch.handlers.push(handler)
      return ch
    },
    subscribe(onStatus) {
      ch.onStatus = onStatus ?? null
      return ch
    },
  }
  return ch
}

const TABLE_STEPS = ["select", "filter", "or", "eq", "in", "order", "limit", "maybeSingle"] as const

export function createFakeBackend() {
  const state = {
    handler: unexpected,
    tables: {} as Record<string, Record<string, unknown>[]>,
    tableCalls: [] as TableCall[],
    /** When set, every table read answers this instead of the stored rows. */
    tableAnswer: null as Answer | null,
    channels: [] as FakeChannel[],
  }
  // Every step of a table read returns the same builder; awaiting it answers
  // with all stored rows of the table (tests store the rows the read expects).
  const from = (table: string) => {
    const call: TableCall = { table, ops: [] }
    state.tableCalls.push(call)
    const builder: Record<string, unknown> = {}
    for (const step of TABLE_STEPS) {
      builder[step] = (...args: unknown[]) => {
        call.ops.push([step, args])
        return builder
      }
    }
    builder.then = (onOk: (a: Answer) => unknown, onBad?: (e: unknown) => unknown) =>
      Promise.resolve(state.tableAnswer ?? ok([...(state.tables[table] ?? [])])).then(onOk, onBad)
    return builder
  }
  const backend = {
    rpc: vi.fn(async (name: string, body: Record<string, unknown>) => state.handler(name, body ?? {})),
    from,
    channel: vi.fn((name: string) => {
      const ch = fakeChannel(name)
      state.channels.push(ch)
      return ch
    }),
    removeChannel: vi.fn(async (ch: FakeChannel) => {
      ch.removed = true
      return "ok"
    }),
    auth: {
      updateUser: vi.fn(async (_attributes: unknown, _options?: unknown) => ({ data: {}, error: null as unknown })),
      signOut: vi.fn(async () => ({ error: null })),
      getSession: vi.fn(async () => ({ data: { session: null } })),
      onAuthStateChange: vi.fn(() => ({ data: { subscription: { unsubscribe: () => {} } } })),
    },
  }
  return {
    backend,
    state,
    /** Answers procedure calls from now on. */
    onRpc(handler: RpcHandler) {
      state.handler = handler
    },
    /** The bodies of every call of one procedure so far. */
    callsOf(name: string): Record<string, unknown>[] {
      return backend.rpc.mock.calls.filter(([n]) => n === name).map(([, body]) => body)
    },
    /** The names of the procedures called so far, in order. */
    names(): string[] {
      return backend.rpc.mock.calls.map(([n]) => n)
    },
  }
}

export type FakeBackend = ReturnType<typeof createFakeBackend>

/** The one fake of a test file. */
export const fake = createFakeBackend()

/** Forgets every call, row and handler of the previous test. */
export function resetFake(): void {
  fake.backend.rpc.mockClear()
  fake.backend.auth.updateUser.mockClear()
  fake.backend.auth.signOut.mockClear()
  fake.state.tables = {}
  fake.state.tableCalls = []
  fake.state.channels = []
  fake.state.tableAnswer = null
  fake.onRpc(unexpected)
}
