// @vitest-environment jsdom
import { renderHook } from "@testing-library/react"
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest"
import { keepAlive, startKeepAlive } from "./keepAlive"

describe("keep-alive ping", () => {
  beforeEach(() => vi.useFakeTimers())
  afterEach(() => {
    vi.useRealTimers()
    vi.unstubAllGlobals()
  })

  it("pings at once, every 20 s, and not after stop", () => {
    const fetchFn = vi.fn(() => Promise.resolve(new Response("")))
    const stop = startKeepAlive("http://backend.test/", "pk_1", fetchFn)
    expect(fetchFn).toHaveBeenCalledTimes(1)
    expect(fetchFn).toHaveBeenLastCalledWith("http://backend.test/auth/v1/health", {
      method: "GET",
      headers: { apikey: "pk_1" },
      cache: "no-store",
    })
    vi.advanceTimersByTime(19999)
    expect(fetchFn).toHaveBeenCalledTimes(1)
    vi.advanceTimersByTime(1)
    expect(fetchFn).toHaveBeenCalledTimes(2)
    vi.advanceTimersByTime(40000)
    expect(fetchFn).toHaveBeenCalledTimes(4)
    stop()
    vi.advanceTimersByTime(100000)
    expect(fetchFn).toHaveBeenCalledTimes(4)
  })

  it("omits the apikey header when the key is empty", () => {
    const fetchFn = vi.fn(() => Promise.resolve(new Response("")))
    startKeepAlive("http://backend.test", "", fetchFn)()
    expect(fetchFn).toHaveBeenCalledWith("http://backend.test/auth/v1/health", {
      method: "GET",
      headers: {},
      cache: "no-store",
    })
  })

  it.each([
    ["a rejected request", () => Promise.reject(new TypeError("network down"))],
    [
      "a synchronous throw",
      () => {
        throw new Error("no fetch")
      },
    ],
  ])("keeps pinging after %s", (_name, impl) => {
    const fetchFn = vi.fn(impl)
    const stop = startKeepAlive("http://backend.test", "k", fetchFn)
    vi.advanceTimersByTime(20000)
    expect(fetchFn).toHaveBeenCalledTimes(2)
    stop()
  })

  it("follows the active flag and stops on unmount", () => {
    const fetchFn = vi.fn(() => Promise.resolve(new Response("")))
    vi.stubGlobal("fetch", fetchFn)
    const { rerender, unmount } = renderHook(({ active }) => keepAlive(active), {
      initialProps: { active: false },
    })
    vi.advanceTimersByTime(60000)
    expect(fetchFn).not.toHaveBeenCalled()

    rerender({ active: true })
    expect(fetchFn).toHaveBeenCalledTimes(1)
    vi.advanceTimersByTime(20000)
    expect(fetchFn).toHaveBeenCalledTimes(2)

    rerender({ active: false })
    vi.advanceTimersByTime(60000)
    expect(fetchFn).toHaveBeenCalledTimes(2)

    rerender({ active: true })
    expect(fetchFn).toHaveBeenCalledTimes(3)
    unmount()
    vi.advanceTimersByTime(60000)
    expect(fetchFn).toHaveBeenCalledTimes(3)
  })
})
