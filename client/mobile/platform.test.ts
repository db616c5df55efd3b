import { describe, expect, it } from "vitest"
import { hostPlatform, isNativeHost } from "./platform"

type Win = Parameters<typeof hostPlatform>[0]

describe("host platform", () => {
  const cases: [string, Win, string, boolean][] = [
    ["a plain browser", {}, "web", false],
    ["the Android bridge object", { androidBridge: {} }, "android", true],
    ["the iOS message handler", { webkit: { messageHandlers: { bridge: {} } } }, "ios", true],
    // the desktop host speaks through a handler of another name
    ["the desktop host's handler", { webkit: { messageHandlers: { kelvoriaShell: {} } } }, "web", false],
    [
      "a custom platform names itself",
      { CapacitorCustomPlatform: { name: "electron" }, androidBridge: {} },
      "electron",
      true,
    ],
    ["a custom platform without a name", { CapacitorCustomPlatform: {}, androidBridge: {} }, "android", true],
    ["a bridge that says native", { Capacitor: { isNativePlatform: () => true } }, "web", true],
    ["a bridge that says web", { Capacitor: { isNativePlatform: () => false } }, "web", false],
    [
      "a bridge that throws",
      {
        Capacitor: {
          isNativePlatform: () => {
            throw new Error("broken")
          },
        },
      },
      "web",
      false,
    ],
  ]
  it.each(cases)("%s", (_name, win, name, native) => {
    expect(hostPlatform(win)).toBe(name)
    expect(isNativeHost(win)).toBe(native)
  })

  it("a global that throws on access counts as a browser", () => {
    const win = {}
    Object.defineProperty(win, "androidBridge", {
      get() {
        throw new Error("denied")
      },
    })
    expect(hostPlatform(win)).toBe("web")
  })
})
