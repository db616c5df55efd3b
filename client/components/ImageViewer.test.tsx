import { act, cleanup, configure, fireEvent, render, screen } from "@testing-library/react"
import { afterEach, describe, expect, it, vi } from "vitest"
import { ImageViewer } from "./ImageViewer"

// Whole trees of the component set render slowly on a busy machine.
configure({ asyncUtilTimeout: 10_000 })
vi.setConfig({ testTimeout: 60_000 })

function picture(): HTMLElement {
  return document.querySelector("img[data-zoom]") as HTMLElement
}
const zoom = () => Number(picture().getAttribute("data-zoom"))

type Action = ["wheel", number] | ["dblclick"] | ["in"] | ["out"]

function apply(a: Action) {
  if (a[0] === "wheel") fireEvent.wheel(picture(), { deltaY: a[1] })
  else if (a[0] === "dblclick") fireEvent.doubleClick(picture())
  else screen.getByLabelText(a[0] === "in" ? "Zoom in" : "Zoom out").click()
}

afterEach(cleanup)

describe("ImageViewer zoom", () => {
  const wheels = (n: number, delta: number): Action[] => Array.from({ length: n }, () => ["wheel", delta] as Action)
  const cases: [string, Action[], number][] = [
    ["opens at rest", [], 1],
    ["one wheel step up zooms in by 0.3", [["wheel", -100]], 1.3],
    ["wheel down from 1.6 goes to 1.3", [...wheels(2, -1), ["wheel", 5]], 1.3],
    ["wheel down at rest stays at 1", [["wheel", 100]], 1],
    ["many wheel steps up stop at 6", wheels(30, -1), 6],
    ["buttons step by 0.5", [["in"], ["in"], ["out"]], 1.5],
    ["zoom in button stops at 6", Array.from({ length: 20 }, () => ["in"] as Action), 6],
    ["double click at rest goes to 2.5", [["dblclick"]], 2.5],
    ["second double click resets", [["dblclick"], ["dblclick"]], 1],
    ["double click when zoomed by wheel resets", [["wheel", -1], ["dblclick"]], 1],
  ]
  it.each(cases)("%s", (_n, actions, expected) => {
    render(<ImageViewer url="/p.png" open onClose={() => undefined} />)
    for (const a of actions) act(() => apply(a))
    expect(zoom()).toBeCloseTo(expected, 10)
  })

  it("pinching scales by the change of distance, within bounds", () => {
    render(<ImageViewer url="/p.png" open onClose={() => undefined} />)
    const img = picture()
    act(() => {
      fireEvent.pointerDown(img, { pointerId: 1, clientX: 100, clientY: 100 })
      fireEvent.pointerDown(img, { pointerId: 2, clientX: 200, clientY: 100 })
      fireEvent.pointerMove(img, { pointerId: 2, clientX: 300, clientY: 100 })
    })
    expect(zoom()).toBeCloseTo(2, 10)
    act(() => {
      fireEvent.pointerMove(img, { pointerId: 2, clientX: 2000, clientY: 100 })
    })
    expect(zoom()).toBe(6)
    act(() => {
      fireEvent.pointerMove(img, { pointerId: 2, clientX: 101, clientY: 100 })
    })
    expect(zoom()).toBe(1)
  })

  it("a zoomed picture pans with one pointer; reopening resets", () => {
    const { rerender } = render(<ImageViewer url="/p.png" open onClose={() => undefined} />)
    act(() => apply(["dblclick"]))
    const img = picture()
    act(() => {
      fireEvent.pointerDown(img, { pointerId: 1, clientX: 10, clientY: 10 })
      fireEvent.pointerMove(img, { pointerId: 1, clientX: 40, clientY: -10 })
      fireEvent.pointerUp(img, { pointerId: 1, clientX: 40, clientY: -10 })
    })
    expect(picture().style.transform).toBe("translate(30px, -20px) scale(2.5)")
    rerender(<ImageViewer url="/p.png" open={false} onClose={() => undefined} />)
    rerender(<ImageViewer url="/p.png" open onClose={() => undefined} />)
    expect(picture().style.transform).toBe("translate(0px, 0px) scale(1)")
  })

  it("Escape and the close button close it", () => {
    const onClose = vi.fn()
    render(<ImageViewer url="/p.png" open onClose={onClose} />)
    fireEvent.keyDown(picture(), { key: "Escape" })
    screen.getByLabelText("Close").click()
    expect(onClose).toHaveBeenCalledTimes(2)
  })
})
