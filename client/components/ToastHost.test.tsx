import { act, cleanup, fireEvent, render, screen } from "@testing-library/react"
import { afterEach, describe, expect, it, vi } from "vitest"
import { ToastHost, useToast, type ShowToast } from "./ToastHost"

afterEach(() => {
  cleanup()
  vi.useRealTimers()
})

let show: ShowToast = () => {}
function Grab() {
  show = useToast()
  return <button type="button">elsewhere</button>
}

describe("ToastHost", () => {
  it("shows one toast at a time, error by default, and hides it after six seconds", () => {
    vi.useFakeTimers()
    render(
      <ToastHost>
        <Grab />
      </ToastHost>,
    )
    act(() => show("first"))
    act(() => show("second", "success"))
    const alerts = screen.getAllByRole("alert")
    expect(alerts).toHaveLength(1)
    expect(alerts[0].textContent).toContain("second")
    expect(alerts[0].className).toContain("filledSuccess")

    act(() => show("third"))
    expect(screen.getByRole("alert").className).toContain("filledError")
    // A click elsewhere does not hide it.
    fireEvent.click(screen.getByText("elsewhere"))
    act(() => {
      vi.advanceTimersByTime(5000)
    })
    expect(screen.getByRole("alert").textContent).toContain("third")
    act(() => {
      vi.advanceTimersByTime(1500)
    })
    act(() => {
      vi.advanceTimersByTime(1000)
    })
    expect(screen.queryByRole("alert")).toBeNull()
  })

  it("closes with its close button", () => {
    vi.useFakeTimers()
    render(
      <ToastHost>
        <Grab />
      </ToastHost>,
    )
    act(() => show("note"))
    fireEvent.click(screen.getByRole("button", { name: /close/i }))
    act(() => {
      vi.advanceTimersByTime(1000)
    })
    expect(screen.queryByRole("alert")).toBeNull()
  })

  it("a toast asked for outside a host goes nowhere", () => {
    render(<Grab />)
    expect(() => show("lost")).not.toThrow()
  })
})
