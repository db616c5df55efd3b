import { act, cleanup, render } from "@testing-library/react"
import { useTheme } from "@mui/material/styles"
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest"

const prefs = vi.hoisted(() => {
  let values: Record<string, unknown> = {}
  const listeners = new Set<() => void>()
  return {
    reset(v: Record<string, unknown>) {
      values = { ...v }
    },
    set(key: string, value: unknown) {
      values = { ...values, [key]: value }
      for (const l of [...listeners]) l()
    },
    get: (key: string, fallback: unknown) => (key in values ? values[key] : fallback),
    subscribe(l: () => void) {
      listeners.add(l)
      return () => void listeners.delete(l)
    },
    snapshot: () => values,
  }
})

vi.mock("../prefs", async () => {
  const { useSyncExternalStore } = await import("react")
  const use = (key: string, fallback: unknown) => {
    useSyncExternalStore(prefs.subscribe, prefs.snapshot)
    return [prefs.get(key, fallback), (v: unknown) => prefs.set(key, v)] as const
  }
  return {
    useThemeMode: () => use("ui.mode", "light"),
    useAccent: () => use("ui.accent", "#4f46e5"),
  }
})

const { ThemeGate } = await import("./ThemeGate")
const { FAVICON_DATA_URL } = await import("./favicon")

type Win = {
  __SHELL_INTERNALS__?: { invoke: (cmd: string, args: unknown) => unknown }
  Capacitor?: unknown
}
const win = window as unknown as Win

function Probe() {
  const t = useTheme()
  return <i data-testid="primary">{t.palette.primary.main}</i>
}

beforeEach(() => {
  prefs.reset({ "ui.mode": "dark" })
  document.head.innerHTML = ""
  document.documentElement.removeAttribute("style")
})
afterEach(() => {
  cleanup()
  delete win.__SHELL_INTERNALS__
  delete win.Capacitor
})

describe("ThemeGate", () => {
  it("provides the theme and repaints the root on mode changes", () => {
    const { getByTestId } = render(
      <ThemeGate>
        <Probe />
      </ThemeGate>,
    )
    expect(getByTestId("primary").textContent).toBe("#4f46e5")
    expect(document.documentElement.style.backgroundColor).toBe("rgb(15, 21, 28)")
    act(() => prefs.set("ui.mode", "light"))
    expect(document.documentElement.style.backgroundColor).toBe("rgb(247, 249, 252)")
    act(() => prefs.set("ui.accent", "#3366ff"))
    expect(getByTestId("primary").textContent).toBe("#3366ff")
  })

  it("recolours the desktop window with the paper colour on every theme change", () => {
    const invoke = vi.fn(() => Promise.resolve(null))
    win.__SHELL_INTERNALS__ = { invoke }
    render(<ThemeGate />)
    expect(invoke).toHaveBeenLastCalledWith("set_window_bg", { r: 0x1a, g: 0x21, b: 0x2b })
    act(() => prefs.set("ui.mode", "light"))
    expect(invoke).toHaveBeenLastCalledWith("set_window_bg", { r: 255, g: 255, b: 255 })
    act(() => prefs.set("ui.accent", "#12a150"))
    expect(invoke).toHaveBeenCalledTimes(3)
  })

  it("sends nothing anywhere in a browser", () => {
    expect(() => render(<ThemeGate />)).not.toThrow()
  })

  it("replaces the first icon link only, and keeps it when the accent changes", () => {
    document.head.innerHTML =
      '<link rel="apple-touch-icon" href="/apple-touch-icon.png?v=indigo5">' +
      '<link rel="icon" type="image/svg+xml" href="/icon.svg?v=indigo5">' +
      '<link rel="icon" type="image/png" href="/favicon-32.png?v=indigo5">'
    render(<ThemeGate />)
    const links = [...document.head.querySelectorAll("link")]
    expect(links.map((l) => l.getAttribute("href"))).toEqual([
      "/apple-touch-icon.png?v=indigo5",
      FAVICON_DATA_URL,
      "/favicon-32.png?v=indigo5",
    ])
    expect(links[1].type).toBe("image/svg+xml")
    act(() => prefs.set("ui.accent", "#e2477a"))
    expect(links[1].getAttribute("href")).toBe(FAVICON_DATA_URL)
    expect(decodeURIComponent(FAVICON_DATA_URL)).toContain('stroke="#4f46e5"')
  })

  it("adds an icon link when the page has none", () => {
    render(<ThemeGate />)
    const link = document.head.querySelector('link[rel="icon"]')
    expect(link?.getAttribute("href")).toBe(FAVICON_DATA_URL)
  })

  it("stores the mode for the mobile wrapper and ignores its failures", async () => {
    const set = vi.fn((_o: { key: string; value: string }) => Promise.reject(new Error("no plugin")))
    win.Capacitor = { isNativePlatform: () => true, Plugins: { Preferences: { set } } }
    render(<ThemeGate />)
    expect(set).toHaveBeenLastCalledWith({ key: "themeMode", value: "dark" })
    act(() => prefs.set("ui.mode", "light"))
    expect(set).toHaveBeenLastCalledWith({ key: "themeMode", value: "light" })
    act(() => prefs.set("ui.accent", "#12a150"))
    expect(set).toHaveBeenCalledTimes(2)
    await new Promise((r) => setTimeout(r, 10))
  })

  it("stores nothing outside the mobile app", () => {
    const set = vi.fn()
    win.Capacitor = { isNativePlatform: () => false, Plugins: { Preferences: { set } } }
    render(<ThemeGate />)
    expect(set).not.toHaveBeenCalled()
  })
})
