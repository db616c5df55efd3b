// An in-memory stand-in for the backend client in the people pages' tests:
// procedure calls go to one handler, table reads to rows kept per table, and
// the authentication calls are plain mocks.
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

export function createFakeBackend() {
  const state = {
    handler: ((name: string) => failure(`unexpected call of ${name}`)) as RpcHandler,
    tables: {} as Record<string, Record<string, unknown>[]>,
  }
  const read = (table: string) => Promise.resolve(ok([...(state.tables[table] ?? [])]))
  const backend = {
    rpc: vi.fn(async (name: string, body: Record<string, unknown>) => state.handler(name, body)),
    from: (table: string) => ({
      select: () => {
        const answer = () => read(table)
        return {
          order: () => answer(),
          then: (ok: (a: Answer) => unknown, bad?: (e: unknown) => unknown) => answer().then(ok, bad),
        }
      },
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
  }
}

export type FakeBackend = ReturnType<typeof createFakeBackend>

/**
 * The one fake of a test file. Mock the backend module with
 * `vi.mock(".../data/backend", async () => ({ backend: (await import(".../fakeBackend")).fake.backend }))`.
 */
export const fake = createFakeBackend()

/** Forgets every call, row and handler of the previous test. */
export function resetFake(): void {
  fake.backend.rpc.mockClear()
  fake.backend.auth.updateUser.mockClear()
  fake.backend.auth.signOut.mockClear()
  fake.state.tables = {}
  fake.onRpc((name) => failure(`unexpected call of ${name}`))
}
