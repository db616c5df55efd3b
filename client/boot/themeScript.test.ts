import { afterEach, beforeEach, describe, expect, it } from "vitest"
import { paintBootTheme } from "./themeScript"

function storageWith(value: string | null | Error) {
  return {
    getItem: (key: string) => {
      if (value instanceof Error) throw value
      return key === "prefs.cache" ? value : null
    },
  }
}

const LIGHT = { background: "rgb(247, 249, 252)", mono: "#22272e", meta: "#ffffff" }
const DARK = { background: "rgb(15, 21, 28)", mono: "#ffffff", meta: "#0f151c" }

describe("boot page theme script", () => {
  let meta: HTMLMetaElement
  beforeEach(() => {
    document.documentElement.removeAttribute("style")
    meta = document.createElement("meta")
    meta.name = "theme-color"
    meta.content = "#ffffff"
    document.head.append(meta)
  })
  afterEach(() => meta.remove())

  it.each([
    ["no cache entry", null, "dark", DARK],
    ['ui.mode "light"', '{"ui.mode":"light"}', "light", LIGHT],
    ['ui.mode "dark"', '{"ui.mode":"dark"}', "dark", DARK],
    ["ui.mode a number", '{"ui.mode":5}', "dark", DARK],
    ['ui.mode "Light" (case matters)', '{"ui.mode":"Light"}', "dark", DARK],
    ["other keys only", '{"ui.accent":"#3366ff"}', "dark", DARK],
    ["JSON null", "null", "dark", DARK],
    ["a bare number", "5", "dark", DARK],
    ["malformed JSON", '{"ui.mode":', "dark", DARK],
    ["storage throwing", new Error("SecurityError"), "dark", DARK],
  ] as const)("%s -> %s", (_name, stored, mode, colours) => {
    expect(paintBootTheme({ localStorage: storageWith(stored) }, document)).toBe(mode)
    const root = document.documentElement
    expect(root.style.backgroundColor).toBe(colours.background)
    expect(root.style.getPropertyValue("--boot-mono")).toBe(colours.mono)
    expect(meta.getAttribute("content")).toBe(colours.meta)
    expect(root.style.getPropertyValue("--boot-size")).toBe("")
  })

  it.each([
    ["native platform", { isNativePlatform: () => true }, "150px"],
    ["bridge present but not native", { isNativePlatform: () => false }, ""],
    ["bridge without the test", {}, ""],
    [
      "bridge test throwing",
      {
        isNativePlatform: () => {
          throw new Error("no bridge")
        },
      },
      "",
    ],
  ])("splash size with %s", (_name, capacitor, size) => {
    paintBootTheme({ localStorage: storageWith('{"ui.mode":"light"}'), Capacitor: capacitor }, document)
    expect(document.documentElement.style.getPropertyValue("--boot-size")).toBe(size)
    // The theme is painted before the bridge is consulted, whatever it does.
    expect(document.documentElement.style.backgroundColor).toBe(LIGHT.background)
  })

  it("paints even without a theme-colour meta element", () => {
    meta.remove()
    expect(paintBootTheme({ localStorage: storageWith(null) }, document)).toBe("dark")
    expect(document.documentElement.style.backgroundColor).toBe(DARK.background)
  })
})
