// The one way a component writes: the call, then the reads it makes stale.
import { useMutation, useQueryClient, type QueryClient } from "@tanstack/react-query"

/** Key prefixes to invalidate, or a function that invalidates on the given cache. */
export type Invalidation = readonly (readonly unknown[])[] | ((client: QueryClient) => Promise<unknown>)

export interface WriteOptions<V, T> {
  write: (vars: V) => Promise<T>
  /** What this write made stale, given what was sent and what came back. */
  invalidates: (vars: V, result: T) => Invalidation
  onMutate?: (vars: V) => void
  /** Runs once the write succeeded, just before its invalidation starts. */
  onSuccess?: (result: T, vars: V) => void
  onError?: (error: unknown, vars: V) => void
}

function invalidate(client: QueryClient, what: Invalidation): Promise<unknown> {
  if (typeof what === "function") return what(client)
  return Promise.all(what.map((queryKey) => client.invalidateQueries({ queryKey })))
}

/**
 * A mutation whose success invalidates what `invalidates` names; a failure
 * invalidates nothing and reaches `onError`, `error` and `mutateAsync`
 * unchanged. The write stays pending until its invalidation has settled, so
 * a button disabled on `isPending` comes back with fresh reads.
 */
export function useWrite<V = void, T = void>({ write, invalidates, onMutate, onSuccess, onError }: WriteOptions<V, T>) {
  const client = useQueryClient()
  return useMutation<T, unknown, V>({
    // Only the vars: the cache's second argument must not land in an optional parameter of `write`.
    mutationFn: (vars) => write(vars),
    onMutate,
    onSuccess: async (result, vars) => {
      onSuccess?.(result, vars)
      await invalidate(client, invalidates(vars, result))
    },
    onError: (e, vars) => onError?.(e, vars),
  })
}
