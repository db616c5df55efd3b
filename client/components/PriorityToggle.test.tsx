import { cleanup, fireEvent, render, screen } from "@testing-library/react"
import { afterEach, describe, expect, it, vi } from "vitest"
import { PriorityToggle } from "./PriorityToggle"

afterEach(cleanup)

describe("PriorityToggle", () => {
  const cases: [number | null | undefined, "high" | "low", number][] = [
    [2, "high", 3],
    [2, "low", 1],
    [3, "high", 2],
    [3, "low", 1],
    [1, "low", 2],
    [1, "high", 3],
    [null, "high", 3],
    [undefined, "low", 1],
    [7, "low", 1],
  ]
  it.each(cases)("from %s pressing %s gives %s", (from, end, expected) => {
    const onChange = vi.fn()
    const { container } = render(<PriorityToggle value={from} onChange={onChange} />)
    fireEvent.click(container.querySelector(`[data-priority-end="${end}"]`)!)
    expect(onChange).toHaveBeenCalledWith(expected)
  })

  it("shows which end is on, high first", () => {
    const { container } = render(<PriorityToggle value={3} onChange={() => undefined} />)
    const ends = [...container.querySelectorAll("[data-priority-end]")].map((b) => [
      b.getAttribute("data-priority-end"),
      b.getAttribute("aria-pressed"),
    ])
    expect(ends).toEqual([
      ["high", "true"],
      ["low", "false"],
    ])
  })

  it("presses do not reach the row around it", () => {
    const row = { pointer: vi.fn(), mouse: vi.fn(), click: vi.fn() }
    render(
      <div onPointerDown={row.pointer} onMouseDown={row.mouse} onClick={row.click}>
        <PriorityToggle value={2} onChange={() => undefined} />
      </div>,
    )
    const high = screen.getAllByRole("button")[0]
    fireEvent.pointerDown(high)
    fireEvent.mouseDown(high)
    fireEvent.click(high)
    expect(row.pointer).not.toHaveBeenCalled()
    expect(row.mouse).not.toHaveBeenCalled()
    expect(row.click).not.toHaveBeenCalled()
  })
})
