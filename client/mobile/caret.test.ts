import { afterEach, describe, expect, it, vi } from "vitest"
import {
  centreInView,
  isEditable,
  keyboard,
  keyboardDidHide,
  keyboardDidShow,
  keyboardWillShow,
  revealDistance,
  storedKeyboardHeight,
  visibleBottom,
  type ViewMetrics,
} from "./caret"

afterEach(() => {
  keyboard.open = false
  keyboard.animating = false
  localStorage.clear()
  document.body.innerHTML = ""
  vi.useRealTimers()
})

describe("visible bottom", () => {
  const cases: [string, ViewMetrics, number][] = [
    [
      "open: the shrunken visual viewport",
      { keyboardOpen: true, windowHeight: 844, viewportHeight: 544, viewportTop: 0, keyboardHeight: 300 },
      544,
    ],
    [
      "open: a scrolled visual viewport counts its offset",
      { keyboardOpen: true, windowHeight: 844, viewportHeight: 500, viewportTop: 20, keyboardHeight: 0 },
      520,
    ],
    [
      "open: never below the window",
      { keyboardOpen: true, windowHeight: 600, viewportHeight: 700, viewportTop: 0, keyboardHeight: 0 },
      600,
    ],
    ["open without a visual viewport: the window", { keyboardOpen: true, windowHeight: 600, keyboardHeight: 0 }, 600],
    [
      "closed: above the keyboard's last height",
      { keyboardOpen: false, windowHeight: 844, viewportHeight: 844, keyboardHeight: 300 },
      544,
    ],
    [
      "closed, never measured: 42% is assumed",
      { keyboardOpen: false, windowHeight: 1000, viewportHeight: 1000, keyboardHeight: 0 },
      580,
    ],
  ]
  it.each(cases)("%s", (_name, metrics, bottom) => {
    expect(visibleBottom(metrics)).toBeCloseTo(bottom)
  })
})

describe("reveal distance (bar bottom 56, visible bottom 544)", () => {
  const cases: [string, number, number, number][] = [
    ["a field behind the keyboard comes up to 54 px above it", 760, 800, 800 - 490],
    ["a field just under the margin comes up a little", 470, 500, 10],
    ["a visible field stays", 300, 340, 0],
    ["a tall field never goes under the bar", 120, 900, 120 - 110],
    ["a field whose top is at the margin does not move", 110, 900, 0],
    ["a field hidden under the bar comes down", 20, 58, 20 - 110],
    ["a field above the page comes down", -200, -160, -200 - 110],
  ]
  it.each(cases)("%s", (_name, top, bottom, d) => {
    expect(revealDistance({ top, bottom }, 544, 56)).toBe(d)
  })
})

describe("editable elements", () => {
  const cases: [string, string, boolean][] = [
    ["input without a type", "<input>", true],
    ["text input", '<input type="text">', true],
    ["e-mail input", '<input type="EMAIL">', true],
    ["number input", '<input type="number">', true],
    ["checkbox", '<input type="checkbox">', false],
    ["date input", '<input type="date">', false],
    ["text area", "<textarea></textarea>", true],
    ["content-editable", '<div contenteditable="true"></div>', true],
    ["plain block", "<div></div>", false],
  ]
  it.each(cases)("%s: %s", (_name, html, editable) => {
    document.body.innerHTML = html
    const el = document.body.firstElementChild!
    // jsdom does not derive isContentEditable from the attribute
    if (el.getAttribute("contenteditable") === "true") Object.defineProperty(el, "isContentEditable", { value: true })
    expect(isEditable(el)).toBe(editable)
  })
})

describe("keyboard events", () => {
  it("record the reported height for the next opening and track the state", () => {
    expect(storedKeyboardHeight()).toBe(0)
    keyboardWillShow(310)
    expect(keyboard).toEqual({ open: false, animating: true })
    expect(localStorage.getItem("kb.height")).toBe("310")
    keyboardDidShow(298.6)
    expect(keyboard).toEqual({ open: true, animating: false })
    expect(storedKeyboardHeight()).toBe(299)
    keyboardDidHide()
    expect(keyboard.open).toBe(false)
    keyboardWillShow(undefined)
    expect(storedKeyboardHeight()).toBe(299)
  })

  it("an unreadable stored height counts as none", () => {
    localStorage.setItem("kb.height", "tall")
    expect(storedKeyboardHeight()).toBe(0)
  })
})

describe("centreInView", () => {
  it("centres after two frames and again after 500 ms with the keyboard closed", () => {
    vi.useFakeTimers({ toFake: ["setTimeout", "requestAnimationFrame", "Date"] })
    document.body.innerHTML = "<p id=row>row</p>"
    const row = document.getElementById("row")!
    const scroll = vi.fn()
    row.scrollIntoView = scroll
    centreInView(row)
    vi.advanceTimersToNextFrame()
    expect(scroll).not.toHaveBeenCalled()
    vi.advanceTimersToNextFrame()
    expect(scroll).toHaveBeenCalledTimes(1)
    expect(scroll).toHaveBeenLastCalledWith({ block: "center" })
    vi.advanceTimersByTime(500)
    expect(scroll).toHaveBeenCalledTimes(2)
  })

  it("the keyboard finishing opening soon after centres the element once more; a removed element is left alone", () => {
    vi.useFakeTimers({ toFake: ["setTimeout", "requestAnimationFrame", "Date"] })
    document.body.innerHTML = "<p id=row>row</p><p id=gone>gone</p>"
    const row = document.getElementById("row")!
    const gone = document.getElementById("gone")!
    const scroll = vi.fn()
    row.scrollIntoView = scroll
    gone.scrollIntoView = scroll
    centreInView(row)
    vi.advanceTimersByTime(1000)
    const before = scroll.mock.calls.length
    keyboardDidShow(300)
    vi.advanceTimersToNextFrame()
    expect(scroll.mock.calls.length).toBe(before + 1)

    keyboard.open = false
    centreInView(gone)
    gone.remove()
    vi.advanceTimersByTime(1000)
    expect(scroll.mock.calls.length).toBe(before + 1)
  })
})
