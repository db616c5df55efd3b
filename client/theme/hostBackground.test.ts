import { afterEach, describe, expect, it, vi } from "vitest"
import { parseHexColour, setHostBackground } from "./hostBackground"

type Win = { __SHELL_INTERNALS__?: { invoke: (cmd: string, args: unknown) => unknown } }
const win = window as unknown as Win

afterEach(() => {
  delete win.__SHELL_INTERNALS__
})

function withBridge(result: () => unknown = () => Promise.resolve(null)) {
  const invoke = vi.fn((_cmd: string, _args: unknown) => result())
  win.__SHELL_INTERNALS__ = { invoke }
  return invoke
}

describe("setHostBackground", () => {
  it.each<[string, { r: number; g: number; b: number } | null]>([
    ["#1a212b", { r: 26, g: 33, b: 43 }],
    ["#1A212B", { r: 26, g: 33, b: 43 }],
    ["ffffff", { r: 255, g: 255, b: 255 }],
    ["  #000000\n", { r: 0, g: 0, b: 0 }],
    ["#0000ff", { r: 0, g: 0, b: 255 }],
    ["#fff", null],
    ["white", null],
    ["rgb(1, 2, 3)", null],
    ["#11223344", null],
    ["##112233", null],
    ["#11 2233", null],
    ["#gg0000", null],
    ["", null],
  ])("%j", (colour, sent) => {
    const invoke = withBridge()
    setHostBackground(colour)
    if (sent) expect(invoke).toHaveBeenCalledWith("set_window_bg", sent)
    else expect(invoke).not.toHaveBeenCalled()
  })

  it("does nothing without the desktop bridge", () => {
    expect(() => setHostBackground("#ffffff")).not.toThrow()
  })

  it("swallows a rejected command", async () => {
    const rejections: unknown[] = []
    const onRejection = (e: unknown) => rejections.push(e)
    process.on("unhandledRejection", onRejection)
    try {
      const invoke = withBridge(() => Promise.reject(new Error("set_window_bg: bad r")))
      setHostBackground("#ffffff")
      expect(invoke).toHaveBeenCalledOnce()
      await new Promise((r) => setTimeout(r, 20))
      expect(rejections).toEqual([])
    } finally {
      process.off("unhandledRejection", onRejection)
    }
  })

  it("survives a bridge that throws", () => {
    withBridge(() => {
      throw new Error("gone")
    })
    expect(() => setHostBackground("#ffffff")).not.toThrow()
  })

  it("reads non-text input as unreadable", () => {
    expect(parseHexColour(0xffffff)).toBeNull()
    expect(parseHexColour(null)).toBeNull()
  })
})
