import { describe, expect, it, vi } from "vitest"
import {
  createQueryClient,
  interceptExternalLinks,
  isAppleMobile,
  paintStartBackground,
  retryDelay,
  startMode,
} from "./startup"

const cache = (value: string | null) => ({ getItem: (k: string) => (k === "prefs.cache" ? value : null) })

describe("start mode (client entry)", () => {
  it.each([
    ["cached light, system dark", '{"ui.mode":"light"}', false, "light"],
    ["cached dark, system light", '{"ui.mode":"dark"}', true, "dark"],
    ["no cache, system light", null, true, "light"],
    ["no cache, system dark", null, false, "dark"],
    ["cache without ui.mode, system light", '{"i18n.lang":"en"}', true, "light"],
    ["ui.mode not a mode, system light", '{"ui.mode":5}', true, "light"],
    ["malformed cache, system light", "{oops", true, "light"],
    ["JSON null, system dark", "null", false, "dark"],
  ] as const)("%s -> %s", (_name, stored, prefersLight, mode) => {
    expect(startMode(cache(stored), prefersLight)).toBe(mode)
  })

  it("falls back to the system preference when storage throws", () => {
    const throwing = {
      getItem: () => {
        throw new Error("SecurityError")
      },
    }
    expect(startMode(throwing, true)).toBe("light")
    expect(startMode(null, false)).toBe("dark")
  })
})

describe("start background", () => {
  function fakeWindow(stored: string | null, prefersLight: boolean | "throws") {
    return {
      document,
      localStorage: cache(stored),
      matchMedia: (q: string) => {
        if (prefersLight === "throws") throw new Error("no media queries")
        return { matches: q === "(prefers-color-scheme: light)" && prefersLight }
      },
    } as unknown as Window
  }

  it.each([
    ["empty storage, system light: the dark boot page turns light", null, true, "rgb(247, 249, 252)"],
    ["empty storage, system dark", null, false, "rgb(15, 21, 28)"],
    ["cached dark wins over a light system", '{"ui.mode":"dark"}', true, "rgb(15, 21, 28)"],
    ["cached light wins over a dark system", '{"ui.mode":"light"}', false, "rgb(247, 249, 252)"],
    ["no media queries at all", null, "throws", "rgb(15, 21, 28)"],
  ] as const)("%s", (_name, stored, prefersLight, background) => {
    document.documentElement.style.backgroundColor = "red"
    paintStartBackground(fakeWindow(stored, prefersLight))
    expect(document.documentElement.style.backgroundColor).toBe(background)
  })
})

describe("apple mobile detection", () => {
  it.each([
    ["Mozilla/5.0 (iPhone; CPU iPhone OS 17_0 like Mac OS X) AppleWebKit/605.1.15", true],
    ["Mozilla/5.0 (iPad; CPU OS 16_6 like Mac OS X) AppleWebKit/605.1.15", true],
    ["Mozilla/5.0 (iPod touch; CPU iPhone OS 12_0 like Mac OS X)", true],
    ["Mozilla/5.0 (Macintosh; Intel Mac OS X 14_0) AppleWebKit/605.1.15", false],
    ["Mozilla/5.0 (Linux; Android 14; Pixel 8) AppleWebKit/537.36 Chrome/120", false],
  ])("%s -> %s", (ua, expected) => {
    expect(isAppleMobile(ua)).toBe(expected)
  })
})

describe("outside links in the mobile app", () => {
  function clickOn(html: string, selector: string) {
    document.body.innerHTML = html
    const open = vi.fn()
    const uninstall = interceptExternalLinks(document, open)
    // The page's own handlers run later (bubbling) and must already see the
    // navigation cancelled; this one also keeps jsdom from navigating.
    let prevented = false
    const page = (e: Event) => {
      prevented = e.defaultPrevented
      e.preventDefault()
    }
    document.addEventListener("click", page)
    document.querySelector(selector)!.dispatchEvent(new MouseEvent("click", { bubbles: true, cancelable: true }))
    document.removeEventListener("click", page)
    uninstall()
    return { open, prevented }
  }

  it.each([
    ["plain https link", '<a href="https://example.org/x">x</a>', "a", "https://example.org/x"],
    ["upper-case scheme", '<a href="HTTP://example.org/">x</a>', "a", "HTTP://example.org/"],
    [
      "click on an icon inside the link",
      '<a href="https://example.org/"><span><b>i</b></span></a>',
      "b",
      "https://example.org/",
    ],
  ])("%s goes to the in-app browser", (_name, html, selector, url) => {
    const { open, prevented } = clickOn(html, selector)
    expect(open).toHaveBeenCalledExactlyOnceWith(url)
    expect(prevented).toBe(true)
  })

  it.each([
    ["application route", '<a href="/notes">n</a>', "a"],
    ["mail link", '<a href="mailto:someone@example.org">m</a>', "a"],
    ["link without address", "<a>n</a>", "a"],
    ["not inside a link", "<p><span>t</span></p>", "span"],
    ["address that only contains http", '<a href="/go?to=https://example.org">g</a>', "a"],
  ])("%s is left alone", (_name, html, selector) => {
    const { open, prevented } = clickOn(html, selector)
    expect(open).not.toHaveBeenCalled()
    expect(prevented).toBe(false)
  })
})

describe("query cache", () => {
  it("has the start-up defaults", () => {
    const q = createQueryClient().getDefaultOptions()
    expect(q.queries).toMatchObject({ refetchOnWindowFocus: false, retry: 3, staleTime: 0, gcTime: 300000 })
    expect(q.mutations).toMatchObject({ retry: 0 })
    // Refetching on mount and on reconnect stays at the library default (on).
    expect(q.queries?.refetchOnMount).toBeUndefined()
    expect(q.queries?.refetchOnReconnect).toBeUndefined()
  })

  it.each([
    [0, 1000],
    [1, 2000],
    [2, 4000],
    [4, 16000],
    [5, 30000],
    [10, 30000],
  ])("retry %i waits %i ms", (n, ms) => {
    expect(retryDelay(n)).toBe(ms)
  })

  it("retries a failing read three times, then reports the error", async () => {
    vi.useFakeTimers()
    try {
      const client = createQueryClient()
      const read = vi.fn().mockRejectedValue(new Error("offline"))
      const result = client.fetchQuery({ queryKey: ["probe"], queryFn: read }).catch((e: Error) => e)
      await vi.runAllTimersAsync()
      expect(await result).toBeInstanceOf(Error)
      expect(read).toHaveBeenCalledTimes(4)
    } finally {
      vi.useRealTimers()
    }
  })
})
