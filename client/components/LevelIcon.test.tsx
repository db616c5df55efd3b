import { cleanup, render } from "@testing-library/react"
import { afterEach, beforeAll, describe, expect, it } from "vitest"
import { changeLanguage } from "../i18n"
import { LevelIcon, levelName } from "./LevelIcon"

beforeAll(() => changeLanguage("en"))
afterEach(cleanup)

describe("levelName", () => {
  const cases = [
    { level: "owner", name: "owner" },
    { level: "editor", name: "editor" },
    { level: "commenter", name: "commenter" },
    { level: "reader", name: "reader" },
    { level: "none", name: "" },
    { level: null, name: "" },
    { level: "toString", name: "" },
  ]
  it.each(cases)("$level", ({ level, name }) => {
    expect(levelName(level)).toBe(name)
  })
})

describe("LevelIcon", () => {
  it.each([
    { level: "editor", title: "Access level: editor", greyed: false },
    { level: "toString", title: null, greyed: true },
    { level: null, title: null, greyed: true },
  ])("$level", ({ level, title, greyed }) => {
    const { container } = render(<LevelIcon level={level} />)
    const svg = container.querySelector("svg")!
    expect(svg.querySelector("title")?.textContent ?? null).toBe(title)
    expect(svg.classList.contains("MuiSvgIcon-colorDisabled")).toBe(greyed)
  })
})
