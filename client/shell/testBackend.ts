// A stand-in for the backend client in unit tests of the shell: no network,
// no session, and remote procedures answered by a replaceable function.
import { vi } from "vitest"

export type RpcAnswer = (name: string, params: unknown) => unknown

export const rpcAnswers: { answer: RpcAnswer } = { answer: () => null }

export const rpcCalls: string[] = []

export const testBackend = {
  auth: {
    onAuthStateChange: () => ({ data: { subscription: { unsubscribe: () => undefined } } }),
    getSession: async () => ({ data: { session: null } }),
    signOut: vi.fn(async () => ({ error: null })),
  },
  rpc: async (name: string, params: unknown) => {
    rpcCalls.push(name)
    try {
      return { data: await rpcAnswers.answer(name, params), error: null }
    } catch (e) {
      return { data: null, error: e }
    }
  },
}
