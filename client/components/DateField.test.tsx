import { act, cleanup, configure, fireEvent, render } from "@testing-library/react"
import { afterEach, describe, expect, it, vi } from "vitest"
import { changeLanguage } from "../i18n"
import { DateField } from "./DateField"

// Whole trees of the component set render slowly on a busy machine.
configure({ asyncUtilTimeout: 10_000 })
vi.setConfig({ testTimeout: 60_000 })

afterEach(() => {
  cleanup()
  act(() => changeLanguage("en"))
})

function openPicker() {
  fireEvent.click(document.querySelector("button[data-mui-picker-open-button]") as HTMLElement)
}
const weekdayNames = () =>
  [...document.querySelectorAll(".MuiDayCalendar-weekDayLabel")].map((e) => e.getAttribute("aria-label"))
const actionButtons = () =>
  [...document.querySelectorAll(".MuiPickersLayout-actionBar button")].map((b) => b.textContent)

describe("DateField", () => {
  const weeks: [string, string, string][] = [
    ["ru", "понедельник", "воскресенье"],
    ["es", "lunes", "domingo"],
    ["en", "Sunday", "Saturday"],
    ["de", "Sunday", "Saturday"],
  ]
  it.each(weeks)(
    "in %s the week runs from %s to %s",
    (lang, first, last) => {
      act(() => changeLanguage(lang))
      render(<DateField label="When" value={new Date(2026, 6, 21)} onChange={() => undefined} />)
      openPicker()
      const names = weekdayNames()
      expect(names).toHaveLength(7)
      expect(names[0]).toBe(first)
      expect(names[6]).toBe(last)
    },
    30000,
  )

  it("clearing a clearable field reports no value", () => {
    const onChange = vi.fn()
    render(<DateField label="When" value={new Date(2026, 6, 21)} onChange={onChange} />)
    fireEvent.click(document.querySelector("button.clearButton") as HTMLElement)
    expect(onChange).toHaveBeenLastCalledWith(null)
    openPicker()
    expect(actionButtons()).toEqual(["Clear", "OK", "Cancel"])
  }, 30000)

  it("a field that is not clearable has no clear control and no clear action", () => {
    render(<DateField label="When" clearable={false} value={new Date(2026, 6, 21)} onChange={() => undefined} />)
    expect(document.querySelector("button.clearButton")).toBeNull()
    openPicker()
    expect(actionButtons()).toEqual(["OK", "Cancel"])
  }, 30000)

  it("picking a day reports that local day", () => {
    const onChange = vi.fn()
    render(<DateField label="When" value={new Date(2026, 6, 21)} onChange={onChange} />)
    openPicker()
    const day = [...document.querySelectorAll("button.MuiPickerDay-root, button.MuiPickersDay-root")].find(
      (b) => b.textContent === "9",
    ) as HTMLElement
    fireEvent.click(day)
    const last = onChange.mock.calls.at(-1)?.[0] as Date
    expect([last.getFullYear(), last.getMonth(), last.getDate()]).toEqual([2026, 6, 9])
  }, 30000)
})
