import { QueryClient, QueryClientProvider } from "@tanstack/react-query"
import { act, cleanup, renderHook, waitFor } from "@testing-library/react"
import type { ReactNode } from "react"
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest"

// The network boundary: preference rows come from a table read, writes go to set_pref.
const fake = vi.hoisted(() => {
  const state = {
    read: vi.fn(async (): Promise<{ data: unknown; error: unknown }> => ({ data: [], error: null })),
    rpc: vi.fn(async (_name: string, _body: unknown): Promise<{ data: unknown; error: unknown }> => ({
      data: null,
      error: null,
    })),
  }
  const backend = {
    rpc: (name: string, body: unknown) => state.rpc(name, body),
    from: (table: string) => ({
      select: (columns: string) => {
        if (table !== "user_prefs" || columns !== "key,value") throw new Error(`unexpected read ${table} ${columns}`)
        return state.read()
      },
    }),
  }
  return { state, backend }
})
vi.mock("../data/backend", () => ({ backend: fake.backend }))

import { defaultThemeMode } from "./keys"
import { PREFS_CACHE_KEY, prefsFromRows, readPrefsCache, usePref, usePrefsReady, writePrefsCache } from "./store"

function deferred<T>() {
  let resolve!: (v: T) => void
  let reject!: (e: unknown) => void
  const promise = new Promise<T>((ok, bad) => {
    resolve = ok
    reject = bad
  })
  return { promise, resolve, reject }
}

const never = () => new Promise<never>(() => {})

function setup() {
  const client = new QueryClient({ defaultOptions: { queries: { retry: false, gcTime: Infinity } } })
  const wrapper = ({ children }: { children: ReactNode }) => (
    <QueryClientProvider client={client}>{children}</QueryClientProvider>
  )
  return { client, wrapper }
}

const cached = () => JSON.parse(localStorage.getItem(PREFS_CACHE_KEY) ?? "null")

beforeEach(() => {
  localStorage.clear()
  fake.state.read.mockReset()
  fake.state.read.mockResolvedValue({ data: [], error: null })
  fake.state.rpc.mockReset()
  fake.state.rpc.mockResolvedValue({ data: null, error: null })
})
afterEach(() => {
  cleanup()
  vi.restoreAllMocks()
})

describe("the local copy", () => {
  const cases: { name: string; stored: string | null; out: unknown }[] = [
    { name: "none", stored: null, out: undefined },
    { name: "not JSON", stored: "{ui.mode:", out: undefined },
    { name: "JSON null", stored: "null", out: undefined },
    { name: "a list", stored: '["ui.mode"]', out: undefined },
    { name: "a number", stored: "5", out: undefined },
    {
      name: "an object",
      stored: '{"ui.mode":"light","chat.enter":null}',
      out: { "ui.mode": "light", "chat.enter": null },
    },
  ]
  it.each(cases)("parses $name", ({ stored, out }) => {
    if (stored !== null) localStorage.setItem(PREFS_CACHE_KEY, stored)
    expect(readPrefsCache()).toEqual(out)
  })

  it("counts unreadable storage as no copy and ignores unwritable storage", () => {
    vi.spyOn(Storage.prototype, "getItem").mockImplementation(() => {
      throw new Error("denied")
    })
    vi.spyOn(Storage.prototype, "setItem").mockImplementation(() => {
      throw new Error("quota")
    })
    expect(readPrefsCache()).toBeUndefined()
    expect(() => writePrefsCache({ a: 1 })).not.toThrow()
  })
})

describe("reading", () => {
  it("makes one object of the rows, the later row winning", () => {
    expect(
      prefsFromRows([
        { key: "ui.mode", value: "dark" },
        { key: "ui.accent", value: "#16a34a" },
        { key: "ui.mode", value: "light" },
      ]),
    ).toEqual({ "ui.mode": "light", "ui.accent": "#16a34a" })
  })

  it("starts from the local copy, then replaces it and the value with the backend's answer", async () => {
    localStorage.setItem(PREFS_CACHE_KEY, JSON.stringify({ "ui.accent": "#e11d48", "old.key": 1 }))
    const answer = deferred<{ data: unknown; error: unknown }>()
    fake.state.read.mockReturnValueOnce(answer.promise)
    const { wrapper } = setup()
    const { result } = renderHook(() => usePref("ui.accent", "#4f46e5"), { wrapper })
    expect(result.current[0]).toBe("#e11d48")
    answer.resolve({ data: [{ key: "ui.accent", value: "#0891b2" }], error: null })
    await waitFor(() => expect(result.current[0]).toBe("#0891b2"))
    // Keys deleted on the server are gone locally too.
    expect(cached()).toEqual({ "ui.accent": "#0891b2" })
  })

  const values: { name: string; rows: { key: string; value: unknown }[]; value: unknown }[] = [
    { name: "a stored null stays null", rows: [{ key: "chat.enter", value: null }], value: null },
    { name: "a stored false stays false", rows: [{ key: "chat.enter", value: false }], value: false },
    { name: "a missing key gives the default", rows: [{ key: "ui.mode", value: "dark" }], value: "send" },
  ]
  it.each(values)("$name", async ({ rows, value }) => {
    fake.state.read.mockResolvedValue({ data: rows, error: null })
    const { wrapper } = setup()
    const { result } = renderHook(() => usePref("chat.enter", "send"), { wrapper })
    await waitFor(() => expect(fake.state.read).toHaveBeenCalled())
    await waitFor(() => expect(result.current[0]).toBe(value))
  })
})

describe("writing", () => {
  it("shows the new value at once and puts the old one back when the backend refuses", async () => {
    localStorage.setItem(PREFS_CACHE_KEY, JSON.stringify({ "ui.mode": "dark", "ui.accent": "#e11d48" }))
    // A read already under way when the user switches; its older answer must not win.
    const staleRead = deferred<{ data: unknown; error: unknown }>()
    fake.state.read.mockReturnValueOnce(staleRead.promise).mockImplementation(never)
    const write = deferred<{ data: unknown; error: unknown }>()
    fake.state.rpc.mockReturnValueOnce(write.promise)
    const { wrapper, client } = setup()
    const { result } = renderHook(() => usePref("ui.mode", "light"), { wrapper })
    await waitFor(() => expect(fake.state.read).toHaveBeenCalledTimes(1))

    let done!: Promise<void>
    act(() => {
      done = result.current[1]("light")
    })
    await waitFor(() => expect(result.current[0]).toBe("light"))
    expect(cached()).toEqual({ "ui.mode": "light", "ui.accent": "#e11d48" })
    expect(fake.state.rpc).toHaveBeenCalledWith("set_pref", { p_key: "ui.mode", p_value: "light" })
    staleRead.resolve({ data: [{ key: "ui.mode", value: "dark" }], error: null })
    await act(async () => {
      await new Promise((r) => setTimeout(r, 20))
    })
    expect(client.getQueryData(["prefs"])).toEqual({ "ui.mode": "light", "ui.accent": "#e11d48" })

    const invalidate = vi.spyOn(client, "invalidateQueries")
    await act(async () => {
      write.resolve({ data: null, error: { message: "permission denied" } })
      await done
    })
    expect(client.getQueryData(["prefs"])).toEqual({ "ui.mode": "dark", "ui.accent": "#e11d48" })
    await waitFor(() => expect(result.current[0]).toBe("dark"))
    expect(cached()).toEqual({ "ui.mode": "dark", "ui.accent": "#e11d48" })
    expect(invalidate).toHaveBeenCalledWith({ queryKey: ["prefs"] })
  })

  it("keeps the new value after a successful write and reads the object again", async () => {
    fake.state.read
      .mockResolvedValueOnce({ data: [], error: null })
      .mockResolvedValue({ data: [{ key: "ui.mode", value: "light" }], error: null })
    const { wrapper } = setup()
    const { result } = renderHook(() => usePref("ui.mode", "dark"), { wrapper })
    await waitFor(() => expect(fake.state.read).toHaveBeenCalledTimes(1))
    await act(async () => {
      await result.current[1]("light")
    })
    await waitFor(() => expect(result.current[0]).toBe("light"))
    await waitFor(() => expect(fake.state.read).toHaveBeenCalledTimes(2))
    expect(cached()).toEqual({ "ui.mode": "light" })
  })

  it("a null value is written as null", async () => {
    const { wrapper } = setup()
    const { result } = renderHook(() => usePref<string | null>("time.zone", "auto"), { wrapper })
    await act(async () => {
      await result.current[1](null)
    })
    expect(fake.state.rpc).toHaveBeenCalledWith("set_pref", { p_key: "time.zone", p_value: null })
  })
})

describe("usePrefsReady", () => {
  it("is false when not enabled", () => {
    localStorage.setItem(PREFS_CACHE_KEY, "{}")
    const { wrapper } = setup()
    const { result } = renderHook(() => usePrefsReady(false), { wrapper })
    expect(result.current).toBe(false)
  })

  it("is true at once with a local copy", () => {
    localStorage.setItem(PREFS_CACHE_KEY, '{"ui.mode":"dark"}')
    fake.state.read.mockImplementation(never)
    const { wrapper } = setup()
    const { result } = renderHook(() => usePrefsReady(true), { wrapper })
    expect(result.current).toBe(true)
  })

  const firstReads = [
    { name: "returns no rows", answer: { data: [], error: null } },
    { name: "fails", answer: { data: null, error: { message: "offline" } } },
  ]
  it.each(firstReads)("without a copy, waits until the first read $name", async ({ answer }) => {
    const read = deferred<{ data: unknown; error: unknown }>()
    fake.state.read.mockReturnValueOnce(read.promise)
    const { wrapper } = setup()
    const { result } = renderHook(() => usePrefsReady(true), { wrapper })
    expect(result.current).toBe(false)
    read.resolve(answer)
    await waitFor(() => expect(result.current).toBe(true))
  })
})

describe("theme mode default", () => {
  const cases = [
    { name: "system prefers light", matchMedia: () => ({ matches: true }), mode: "light" },
    { name: "system prefers dark", matchMedia: () => ({ matches: false }), mode: "dark" },
    { name: "no media queries", matchMedia: undefined, mode: "dark" },
    {
      name: "media queries throwing",
      matchMedia: () => {
        throw new Error("x")
      },
      mode: "dark",
    },
  ]
  it.each(cases)("$name", ({ matchMedia, mode }) => {
    vi.stubGlobal("matchMedia", matchMedia)
    try {
      expect(defaultThemeMode()).toBe(mode)
    } finally {
      vi.unstubAllGlobals()
    }
  })
})
