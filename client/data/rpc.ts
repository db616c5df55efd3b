// Remote procedure calls by name. Errors are thrown as the backend gave them;
// nothing here catches, so every failure reaches the screen that called.
import { backend } from "./backend"
import { RPC_CATALOGUE, type RpcArgs, type RpcName } from "./rpcCatalogue"

/**
 * The JSON body of a call: the caller's values, plus null for every
 * always-sent parameter the caller left undefined (JSON would drop it and the
 * backend would then look for a procedure with fewer parameters).
 */
export function rpcBody(name: RpcName, params?: Record<string, unknown>): Record<string, unknown> {
  const body: Record<string, unknown> = {}
  if (params) {
    for (const [k, v] of Object.entries(params)) if (v !== undefined) body[k] = v
  }
  for (const spec of RPC_CATALOGUE[name] as readonly string[]) {
    if (!spec.endsWith("?") && !(spec in body)) body[spec] = null
  }
  return body
}

async function send(name: RpcName, params?: Record<string, unknown>): Promise<unknown> {
  // The client is not typed by the schema; the answer's type is the caller's.
  const answer: { data: unknown; error: unknown } = await backend.rpc(name, rpcBody(name, params))
  if (answer.error) throw answer.error
  return answer.data
}

/** Calls a procedure whose answer the caller does not need. */
export async function callRpc<N extends RpcName>(name: N, ...args: RpcArgs<N>): Promise<void> {
  await send(name, args[0])
}

/**
 * Calls a procedure and returns its answer as sent. The answer's type comes
 * from the caller (`const v: number = await callRpcValue(...)`).
 */
export async function callRpcValue<N extends RpcName, T = unknown>(name: N, ...args: RpcArgs<N>): Promise<T> {
  return (await send(name, args[0])) as T
}

/** Rows of a list answer; a missing answer is an empty list. */
export function rowsOf<T>(data: unknown): T[] {
  return Array.isArray(data) ? (data as T[]) : []
}

/** A single-record answer: its first row, or null when there is none. */
export function firstRow<T>(data: unknown): T | null {
  if (Array.isArray(data)) return (data[0] as T | undefined) ?? null
  return (data as T | null | undefined) ?? null
}
