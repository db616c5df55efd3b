import { cleanup, fireEvent, render, screen } from "@testing-library/react"
import { afterAll, afterEach, beforeAll, describe, expect, it } from "vitest"
import { changeLanguage } from "../../i18n"
import { ClampedTitle } from "./ClampedTitle"

// jsdom lays nothing out: a title is as wide as the test says and taller
// than two lines when its text is longer than the test's line limit.
const layout = { width: 200, maxChars: 20 }
const saved = new Map<string, PropertyDescriptor | undefined>()
const fake: Record<string, (el: HTMLElement) => number> = {
  clientWidth: () => layout.width,
  clientHeight: () => 40,
  scrollHeight: (el) => ((el.textContent ?? "").length > layout.maxChars ? 80 : 40),
}

beforeAll(() => {
  changeLanguage("en")
  for (const [name, get] of Object.entries(fake)) {
    saved.set(name, Object.getOwnPropertyDescriptor(HTMLElement.prototype, name))
    Object.defineProperty(HTMLElement.prototype, name, {
      configurable: true,
      get(this: HTMLElement) {
        return get(this)
      },
    })
  }
})
afterAll(() => {
  for (const [name, d] of saved) if (d) Object.defineProperty(HTMLElement.prototype, name, d)
})
afterEach(() => {
  cleanup()
  layout.width = 200
  layout.maxChars = 20
})

const more = () => screen.queryByRole("button", { name: "Show the whole title" })
const title = () => document.querySelector("[data-title]")!

describe("ClampedTitle", () => {
  it.each([
    { name: "a title that fits has no more button", text: "Short", clamped: false },
    { name: "a cut-off title offers the rest", text: "A title far too long for two lines", clamped: true },
  ])("$name", ({ text, clamped }) => {
    render(<ClampedTitle text={text} />)
    expect(title().textContent).toBe(text)
    expect(more() !== null).toBe(clamped)
  })

  it("the more button shows the whole title and hides it again", () => {
    render(<ClampedTitle text="Another title far too long for two lines" />)
    fireEvent.click(more()!)
    expect(title().hasAttribute("data-full")).toBe(true)
    expect(more()?.getAttribute("aria-expanded")).toBe("true")
    fireEvent.click(more()!)
    expect(title().hasAttribute("data-full")).toBe(false)
    expect(more()?.getAttribute("aria-expanded")).toBe("false")
  })

  it("a measurement counts only for the width it was taken at", () => {
    const text = "Twenty-five characters.."
    render(<ClampedTitle text={text} />)
    expect(more()).not.toBeNull()
    cleanup()
    // Wider: the same text now fits, and must be measured again rather than taken from the first answer.
    layout.width = 400
    layout.maxChars = 40
    render(<ClampedTitle text={text} />)
    expect(more()).toBeNull()
  })
})
