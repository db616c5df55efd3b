import { QueryClient, QueryClientProvider } from "@tanstack/react-query"
import { act, cleanup, renderHook, waitFor } from "@testing-library/react"
import type { ReactNode } from "react"
import { afterEach, describe, expect, it, vi } from "vitest"
import { useWrite, type WriteOptions } from "./useWrite"

afterEach(cleanup)

const STORED = [["item", "a"], ["item", "b"], ["item", "a", "body"], ["chats"]] as const

function setup<V, T>(options: WriteOptions<V, T>) {
  const client = new QueryClient()
  for (const key of STORED) client.setQueryData([...key], 1)
  const wrapper = ({ children }: { children: ReactNode }) => (
    <QueryClientProvider client={client}>{children}</QueryClientProvider>
  )
  const { result } = renderHook(() => useWrite(options), { wrapper })
  const stale = () => STORED.filter((key) => client.getQueryState([...key])?.isInvalidated).map((k) => k.join("/"))
  return { client, result, stale }
}

function deferred<T>() {
  let resolve!: (v: T) => void
  let reject!: (e: unknown) => void
  const promise = new Promise<T>((res, rej) => {
    resolve = res
    reject = rej
  })
  return { promise, resolve, reject }
}

describe("useWrite", () => {
  it.each([
    { name: "a list of prefixes", invalidates: (id: string) => [["item", id], ["chats"]] },
    {
      name: "a function of the cache",
      invalidates: (id: string) => (c: QueryClient) =>
        Promise.all([c.invalidateQueries({ queryKey: ["item", id] }), c.invalidateQueries({ queryKey: ["chats"] })]),
    },
  ])("success invalidates exactly what $name names, from the vars and the result", async ({ invalidates }) => {
    const onSuccess = vi.fn()
    const { result, stale } = setup({
      write: async (n: number) => (n === 1 ? "a" : "b"),
      invalidates: (_, id) => invalidates(id),
      onSuccess,
    })
    await act(() => result.current.mutateAsync(1))
    expect(stale()).toEqual(["item/a", "item/a/body", "chats"])
    expect(onSuccess).toHaveBeenCalledWith("a", 1)
  })

  it("hands the write only its vars", async () => {
    const write = vi.fn(async (_id: string, send?: unknown) => send)
    const { result } = setup({ write, invalidates: () => [] })
    await act(() => result.current.mutateAsync("a"))
    expect(write.mock.calls).toEqual([["a"]])
  })

  it("a failure invalidates nothing and hands the same error to every reader", async () => {
    const refused = new Error("NOT_ALLOWED")
    const onError = vi.fn()
    const onSuccess = vi.fn()
    const { result, stale } = setup({
      write: () => Promise.reject(refused),
      invalidates: () => [["item"]],
      onError,
      onSuccess,
    })
    await act(() => expect(result.current.mutateAsync()).rejects.toBe(refused))
    await waitFor(() => expect(result.current.error).toBe(refused))
    expect(onError).toHaveBeenCalledWith(refused, undefined)
    expect(onSuccess).not.toHaveBeenCalled()
    expect(stale()).toEqual([])
  })

  it("stays pending until the invalidation has settled", async () => {
    const invalidation = deferred<void>()
    const { result } = setup({ write: async () => {}, invalidates: () => () => invalidation.promise })
    act(() => result.current.mutate())
    await waitFor(() => expect(result.current.isPending).toBe(true))
    await new Promise((r) => setTimeout(r, 0))
    expect(result.current.isSuccess).toBe(false)
    act(() => invalidation.resolve())
    await waitFor(() => expect(result.current.isSuccess).toBe(true))
  })

  it("concurrent writes each invalidate their own keys, whatever order they finish in", async () => {
    const calls = new Map<string, ReturnType<typeof deferred<void>>>()
    const { result, stale } = setup({
      write: (id: string) => {
        const d = deferred<void>()
        calls.set(id, d)
        return d.promise
      },
      invalidates: (id) => [["item", id]],
    })
    let first!: Promise<void>
    let second!: Promise<void>
    act(() => {
      first = result.current.mutateAsync("a")
      second = result.current.mutateAsync("b")
    })
    await waitFor(() => expect([...calls.keys()]).toEqual(["a", "b"]))
    await act(async () => {
      calls.get("b")!.resolve()
      await second
    })
    expect(stale()).toEqual(["item/b"])
    await act(async () => {
      calls.get("a")!.reject(new Error("offline"))
      await first.catch(() => {})
    })
    expect(stale()).toEqual(["item/b"])
  })
})
