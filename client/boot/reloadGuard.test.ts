import { describe, expect, it } from "vitest"
import { installReloadGuard, shouldReloadForAssetError } from "./reloadGuard"

function memoryStorage(initial: Record<string, string> = {}) {
  const data = new Map(Object.entries(initial))
  return {
    data,
    getItem: (k: string) => data.get(k) ?? null,
    setItem: (k: string, v: string) => void data.set(k, v),
  }
}

const script = (src: string) => Object.assign(document.createElement("script"), { src })
const link = (href: string, rel = "stylesheet") => Object.assign(document.createElement("link"), { href, rel })

const ASSET = "https://app.example/assets/index-abc123.js"
const T0 = 1_700_000_000_000

describe("reload guard decision", () => {
  it("throttles reloads to one per 10 seconds across a burst of failures", () => {
    const storage = memoryStorage()
    const failures = [
      { at: T0, reload: true },
      { at: T0 + 3000, reload: false },
      { at: T0 + 10000, reload: false }, // exactly 10 s is not "more than"
      { at: T0 + 12000, reload: true },
      { at: T0 + 15000, reload: false },
    ]
    for (const f of failures) {
      expect(shouldReloadForAssetError(script(ASSET), storage, f.at), `at +${f.at - T0} ms`).toBe(f.reload)
    }
    expect(storage.data.get("chunkReloadTs")).toBe(String(T0 + 12000))
  })

  it.each<[string, () => EventTarget | null, boolean]>([
    ["module script under /assets/", () => script(ASSET), true],
    ["style sheet under /assets/", () => link("https://app.example/assets/index-abc.css"), true],
    ["module preload of a lazy part", () => link("kelvoria://app/assets/NoteEditor-x1.js", "modulepreload"), true],
    ["web-font style sheet", () => link("https://fonts.example/css2?family=Inter"), false],
    ["script from elsewhere", () => script("https://cdn.example/lib.js"), false],
    ["image under /assets/", () => Object.assign(document.createElement("img"), { src: ASSET }), false],
    ["the window itself (a script runtime error)", () => window, false],
    ["no target", () => null, false],
  ])("%s -> reload %s", (_name, target, reload) => {
    expect(shouldReloadForAssetError(target(), memoryStorage(), T0)).toBe(reload)
  })

  it.each([
    ["missing", {}, true],
    ["not a number", { chunkReloadTs: "garbage" }, true],
    ["empty", { chunkReloadTs: "" }, true],
    ["recent", { chunkReloadTs: String(T0 - 5000) }, false],
    ["old", { chunkReloadTs: String(T0 - 60000) }, true],
  ])("stored time %s", (_name, initial, reload) => {
    expect(shouldReloadForAssetError(script(ASSET), memoryStorage(initial), T0)).toBe(reload)
  })

  it("never reloads when storage is unavailable or refuses writes", () => {
    expect(shouldReloadForAssetError(script(ASSET), null, T0)).toBe(false)
    const refusing = {
      getItem: () => null,
      setItem: () => {
        throw new Error("QuotaExceededError")
      },
    }
    expect(shouldReloadForAssetError(script(ASSET), refusing, T0)).toBe(false)
  })
})

describe("reload guard wiring", () => {
  function fakeWindow(storage: ReturnType<typeof memoryStorage> | "throws") {
    const listeners: Array<{ fn: (e: Event) => void; capture: boolean }> = []
    let reloads = 0
    const win = {
      addEventListener: (_t: "error", fn: (e: Event) => void, capture: boolean) => listeners.push({ fn, capture }),
      get sessionStorage() {
        if (storage === "throws") throw new Error("SecurityError")
        return storage
      },
      location: { reload: () => void reloads++ },
    }
    const fire = (target: EventTarget) => {
      const event = new Event("error")
      Object.defineProperty(event, "target", { value: target })
      for (const l of listeners) l.fn(event)
    }
    return { win, listeners, fire, reloads: () => reloads }
  }

  it("listens while capturing and reloads once for two quick failures", () => {
    const w = fakeWindow(memoryStorage())
    installReloadGuard(w.win, shouldReloadForAssetError)
    expect(w.listeners.map((l) => l.capture)).toEqual([true])
    w.fire(script(ASSET))
    w.fire(link("https://app.example/assets/index-abc.css"))
    expect(w.reloads()).toBe(1)
  })

  it("does nothing when session storage cannot be reached", () => {
    const w = fakeWindow("throws")
    installReloadGuard(w.win, shouldReloadForAssetError)
    w.fire(script(ASSET))
    expect(w.reloads()).toBe(0)
  })
})
