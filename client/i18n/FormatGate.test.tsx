import { act, cleanup, render, renderHook } from "@testing-library/react"
import { useEffect } from "react"
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest"

// A small stand-in for the preference store: one object, subscribers, defaults.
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
    PREF_LANGUAGE: "i18n.lang",
    usePref: use,
    useLanguagePref: () => use("i18n.lang", "en"),
    useTimeZone: () => use("time.zone", "auto"),
    useTimeFormat: () => use("time.format", "auto"),
    useDateOrder: () => use("date.order", "auto"),
  }
})

const { FormatGate, languageToApply } = await import("./FormatGate")
const { useFormats } = await import("./useFormats")
const { changeLanguage, getLanguage, useI18n } = await import("./i18n")
const { formatDate, getFormatSettings, setFormatSettings } = await import("./format")

const JULY21 = Date.UTC(2026, 6, 21, 23, 30)
const DIGITS: Intl.DateTimeFormatOptions = { day: "2-digit", month: "2-digit", year: "numeric" }

let mounts: string[] = []
function Child({ name }: { name: string }) {
  // Rendered text proves the module-level settings were set before this render.
  const text = formatDate(JULY21, DIGITS)
  useEffect(() => {
    mounts.push(name)
  }, [name])
  return <span data-testid={name}>{text}</span>
}

const initialSettings = getFormatSettings()
const initialLang = getLanguage()

beforeEach(() => {
  mounts = []
  prefs.reset({ "i18n.lang": "en", "time.zone": "UTC", "time.format": "24", "date.order": "ymd" })
})
afterEach(() => {
  cleanup()
  setFormatSettings(initialSettings)
  changeLanguage(initialLang)
})

describe("FormatGate", () => {
  it("sets the format settings before its children render", () => {
    const { getByTestId } = render(
      <FormatGate>
        <Child name="a" />
      </FormatGate>,
    )
    expect(getByTestId("a").textContent).toBe("2026-07-21")
    expect(getFormatSettings()).toEqual({ locale: "en", timeZone: "UTC", hour12: false, order: "ymd" })
  })

  it.each([
    ["time.zone", "Asia/Tokyo", "2026-07-22"],
    ["date.order", "dmy", "21.07.2026"],
    ["time.format", "12", "2026-07-21"],
    ["i18n.lang", "es", "2026-07-21"],
  ])("remounts its children when %s changes", (key, value, text) => {
    const { getByTestId } = render(
      <FormatGate>
        <Child name="a" />
      </FormatGate>,
    )
    expect(mounts).toEqual(["a"])
    act(() => prefs.set(key, value))
    expect(mounts).toEqual(["a", "a"])
    expect(getByTestId("a").textContent).toBe(text)
  })

  it("keeps its children when an unrelated preference changes", () => {
    render(
      <FormatGate>
        <Child name="a" />
      </FormatGate>,
    )
    act(() => prefs.set("ui.mode", "dark"))
    act(() => prefs.set("time.zone", "UTC"))
    expect(mounts).toEqual(["a"])
  })

  it("switches the interface language to the stored one", () => {
    changeLanguage("ru")
    function Label() {
      return <b data-testid="label">{useI18n().t("common.save")}</b>
    }
    const { getByTestId } = render(
      <FormatGate>
        <Label />
      </FormatGate>,
    )
    expect(getLanguage()).toBe("en")
    expect(getByTestId("label").textContent).toBe("Save")
    act(() => prefs.set("i18n.lang", "es"))
    expect(getByTestId("label").textContent).toBe("Guardar")
  })

  it.each<[string, boolean, string]>([
    ["while signed out a language picked elsewhere stays", false, "ru"],
    ["while signed in the stored language is put back", true, "en"],
  ])("%s", (_name, followStored, after) => {
    const { rerender } = render(<FormatGate followStored={followStored} />)
    act(() => changeLanguage("ru"))
    rerender(<FormatGate followStored={followStored}>x</FormatGate>)
    expect(getLanguage()).toBe(after)
  })

  it("a stored language equal to the cached one still wins at sign-in", () => {
    // Cached "ru" from the last visit; English picked on the sign-in screen.
    prefs.reset({ "i18n.lang": "ru" })
    const { rerender } = render(<FormatGate followStored={false} />)
    act(() => changeLanguage("en"))
    expect(getLanguage()).toBe("en")
    rerender(<FormatGate followStored />)
    expect(getLanguage()).toBe("ru")
  })

  it("ignores a stored null language", () => {
    changeLanguage("es")
    prefs.set("i18n.lang", null)
    render(<FormatGate />)
    expect(getLanguage()).toBe("es")
  })
})

describe("the language to apply", () => {
  it.each<[string, unknown, string, boolean, string | null]>([
    ["a stored language that differs", "ru", "en", true, "ru"],
    ["the same language", "ru", "ru", true, null],
    ["nothing stored", undefined, "en", true, null],
    ["a stored null", null, "en", true, null],
    ["a code outside the list", "de", "en", true, null],
    ["while the stored language does not govern", "ru", "en", false, null],
  ])("%s", (_name, stored, current, follow, next) => {
    expect(languageToApply(stored, current, follow)).toBe(next)
  })
})

describe("useFormats", () => {
  it("follows the preferences directly", () => {
    const { result } = renderHook(() => useFormats())
    expect(result.current).toMatchObject({ locale: "en", timeZone: "UTC", hour12: false, order: "ymd" })
    expect(result.current.fmtDate(JULY21, DIGITS)).toBe("2026-07-21")
    expect(result.current.fmtTime(JULY21)).toBe("23:30")
    act(() => prefs.set("time.zone", "Asia/Tokyo"))
    expect(result.current.timeZone).toBe("Asia/Tokyo")
    expect(result.current.fmtDate(JULY21, DIGITS)).toBe("2026-07-22")
    expect(result.current.fmtTime(JULY21)).toBe("08:30")
    act(() => prefs.set("time.zone", "auto"))
    expect(result.current.timeZone).toBeUndefined()
  })
})
