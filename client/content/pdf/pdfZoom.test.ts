import { describe, expect, it } from "vitest"
import { baseWidth, clampPdfZoom, pageWidth, rescaledScroll, wheelPdfZoom } from "./pdfZoom"

describe("full-screen PDF zoom", () => {
  it.each([
    [0.5, 1],
    [1, 1],
    [2.12345, 2.123],
    [4, 4],
    [4.25, 4],
    [17, 4],
  ])("clamps and rounds %s to %s", (z, want) => {
    expect(clampPdfZoom(z)).toBe(want)
  })

  it.each([
    [1, -100, 2],
    [3.5, -100, 4],
    [1.2, 50, 1],
    [2, 10, 1.9],
  ])("a control-wheel step from %s by %s gives %s", (live, dy, want) => {
    expect(wheelPdfZoom(live, dy)).toBe(want)
  })

  it.each([
    [1920, 1400],
    [1000, 1000],
    [undefined, 800],
  ])("a window %s wide draws pages %s wide at zoom 1", (w, want) => {
    expect(baseWidth(w)).toBe(want)
    expect(pageWidth(baseWidth(w), 2)).toBe(want * 2)
  })

  it("keeps the same part in view when the zoom doubles", () => {
    expect(rescaledScroll({ left: 100, top: 300 }, 1, 2)).toEqual({ left: 200, top: 600 })
  })
})
