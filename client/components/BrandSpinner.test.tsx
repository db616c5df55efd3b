import { ThemeProvider, createTheme } from "@mui/material/styles"
import { cleanup, render } from "@testing-library/react"
import { afterEach, describe, expect, it } from "vitest"
import { BrandMark } from "./BrandMark"
import { BrandSpinner, InlineBrandSpinner } from "./BrandSpinner"

afterEach(cleanup)

const theme = createTheme({ palette: { primary: { main: "#3366ff" }, text: { primary: "#1f2733" } } })

function spinner(ui: React.ReactElement, withTheme = true) {
  const { container } = render(withTheme ? <ThemeProvider theme={theme}>{ui}</ThemeProvider> : ui)
  const root = container.querySelector('[role="progressbar"]') as HTMLElement
  return {
    root,
    arrows: root.querySelector('[data-layer="arrows"]')!,
    mono: root.querySelector('[data-layer="mono"]'),
  }
}

describe("BrandSpinner", () => {
  it.each([
    ["default size 28", {}, true],
    ["size 26", { size: 26 }, true],
    ["size 25", { size: 25 }, false],
    ["size 16", { size: 16 }, false],
    ["size 16 with mono asked for", { size: 16, mono: true }, true],
    ["size 78 without mono", { size: 78, mono: false }, false],
  ])("%s: monogram %s", (_name, props, mono) => {
    expect(spinner(<BrandSpinner {...props} />).mono !== null).toBe(mono)
  })

  it("is an inline progress indicator of the given edge", () => {
    const { root } = spinner(<BrandSpinner size={78} />)
    expect(root.tagName).toBe("SPAN")
    expect(getComputedStyle(root).width).toBe("78px")
    expect(getComputedStyle(root).height).toBe("78px")
  })

  it.each([
    ["theme primary by default", {}, "#3366ff"],
    ["the colour given", { color: "#e8590c" }, "#e8590c"],
  ])("arrows in %s, monogram in the text colour", (_name, props, colour) => {
    const { arrows, mono } = spinner(<BrandSpinner size={40} {...props} />)
    expect(arrows.querySelector("g[stroke]")!.getAttribute("stroke")).toBe(colour)
    expect([...arrows.querySelectorAll("g[fill]")].at(-1)!.getAttribute("fill")).toBe(colour)
    expect(mono!.querySelector("g")!.getAttribute("stroke")).toBe("#1f2733")
  })

  it("works without a theme provider (default theme)", () => {
    const { arrows } = spinner(<BrandSpinner />, false)
    expect(arrows.querySelector("g[stroke]")!.getAttribute("stroke")).toBe(createTheme().palette.primary.main)
  })

  it("the inline wrapper draws it at 26 px with the monogram", () => {
    const { container } = render(<InlineBrandSpinner />)
    const root = container.querySelector('[role="progressbar"]') as HTMLElement
    expect(getComputedStyle(root).width).toBe("26px")
    expect(root.querySelector('[data-layer="mono"]')).not.toBeNull()
  })
})

describe("BrandMark", () => {
  it("draws the still mark at size 30 by default in the theme colours", () => {
    const { container } = render(
      <ThemeProvider theme={theme}>
        <BrandMark />
      </ThemeProvider>,
    )
    const svg = container.querySelector("svg")!
    expect(svg.getAttribute("viewBox")).toBe("130 130 764 764")
    expect(getComputedStyle(svg).width).toBe("30px")
    const groups = [...svg.querySelectorAll("g")]
    expect(groups.map((g) => g.getAttribute("stroke") ?? g.getAttribute("fill"))).toEqual([
      "#3366ff",
      "#3366ff",
      "#1f2733",
    ])
    expect(svg.getAttribute("role")).toBeNull()
  })
})
