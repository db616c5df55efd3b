import { cleanup, render } from "@testing-library/react"
import List from "@mui/material/List"
import ListItemButton from "@mui/material/ListItemButton"
import { ThemeProvider } from "@mui/material/styles"
import TextField from "@mui/material/TextField"
import { AdapterDayjs } from "@mui/x-date-pickers/AdapterDayjs"
import { DateCalendar } from "@mui/x-date-pickers/DateCalendar"
import { DigitalClock } from "@mui/x-date-pickers/DigitalClock"
import { LocalizationProvider } from "@mui/x-date-pickers/LocalizationProvider"
import dayjs from "dayjs"
import { afterEach, describe, expect, it } from "vitest"
import { buildTheme } from "./buildTheme"
import { ACCENTS, DEFAULT_ACCENT, PALETTE } from "./palette"

afterEach(cleanup)

describe("buildTheme", () => {
  it("defaults to the indigo accent in light mode", () => {
    const t = buildTheme()
    expect(t.palette.mode).toBe("light")
    expect(t.palette.primary.main).toBe("#4f46e5")
    expect(t.palette.background).toMatchObject({ default: "#f7f9fc", paper: "#ffffff" })
  })

  it.each([
    ["light", PALETTE.light],
    ["dark", PALETTE.dark],
  ] as const)("%s palette", (mode, c) => {
    const t = buildTheme("#3366ff", mode)
    expect(t.palette.mode).toBe(mode)
    expect(t.palette.primary.main).toBe("#3366ff")
    expect(t.palette.background).toMatchObject({ default: c.bg, paper: c.paper })
    expect(t.palette.text).toMatchObject({ primary: c.textP, secondary: c.textS })
    expect(t.palette.divider).toBe(c.divider)
    const appBar = t.components?.MuiAppBar?.styleOverrides?.root as Record<string, unknown>
    expect(appBar).toMatchObject({ backgroundColor: c.appbar, borderBottom: `1px solid ${c.divider}` })
    const drawer = t.components?.MuiDrawer?.styleOverrides?.paper as Record<string, unknown>
    expect(drawer).toMatchObject({ backgroundColor: c.paper, borderRight: `1px solid ${c.divider}` })
    expect(t.components?.MuiListItemIcon?.styleOverrides?.root).toMatchObject({ color: c.textS, minWidth: 28 })
  })

  it("dark paper is the desktop window's start colour", () => {
    expect(buildTheme(DEFAULT_ACCENT, "dark").palette.background.paper).toBe("#1a212b")
  })

  it("carries the shape, type scale and component defaults", () => {
    const t = buildTheme()
    expect(t.shape.borderRadius).toBe(6)
    expect(t.typography.fontFamily).toBe("Inter, Roboto, system-ui, -apple-system, sans-serif")
    expect(t.typography.fontSize).toBe(12)
    expect(t.typography.h5).toMatchObject({ fontWeight: 600, fontSize: "1.05rem" })
    expect(t.typography.h6).toMatchObject({ fontWeight: 600, fontSize: "0.9rem" })
    expect(t.typography.subtitle1).toMatchObject({ fontWeight: 600, fontSize: "0.82rem" })
    expect(t.typography.subtitle2).toMatchObject({ fontWeight: 600, fontSize: "0.72rem" })
    expect(t.typography.body2).toMatchObject({ fontSize: "0.74rem" })
    expect(t.typography.caption).toMatchObject({ fontSize: "0.66rem" })
    expect(t.components?.MuiButton?.defaultProps).toMatchObject({ size: "small", disableElevation: true })
    expect(t.components?.MuiButton?.styleOverrides?.root).toMatchObject({
      textTransform: "none",
      borderRadius: 6,
      fontWeight: 500,
    })
    expect(t.components?.MuiAppBar?.defaultProps).toMatchObject({ color: "inherit", elevation: 0 })
    expect(t.components?.MuiCard?.defaultProps).toMatchObject({ variant: "outlined" })
    expect(t.components?.MuiTextField?.defaultProps).toMatchObject({ size: "small" })
    expect(t.components?.MuiChip?.defaultProps).toMatchObject({ size: "small" })
    expect(t.components?.MuiDialogTitle?.styleOverrides?.root).toMatchObject({ padding: "6px 8px" })
    expect(t.components?.MuiDialogActions?.styleOverrides?.root).toMatchObject({ padding: "4px 8px 6px" })
    expect(t.components?.MuiDateCalendar?.styleOverrides?.root).toMatchObject({ height: 262 })
    expect(t.components?.MuiPickerDay?.styleOverrides?.root).toMatchObject({ width: 30, height: 30, margin: "1px 2px" })
    expect(t.components?.MuiDayCalendar?.styleOverrides?.slideTransition).toMatchObject({ minHeight: 192 })
  })

  it("tints selected rows with the accent", () => {
    const root = buildTheme("#3366ff").components?.MuiListItemButton?.styleOverrides?.root as Record<string, unknown>
    expect(root["&.Mui-selected"]).toEqual({ backgroundColor: "rgba(51, 102, 255, 0.12)" })
    expect(root["&.Mui-selected:hover"]).toEqual({ backgroundColor: "rgba(51, 102, 255, 0.2)" })
  })

  it.each(Object.entries(ACCENTS))("accent %s builds", (_name, colour) => {
    expect(buildTheme(colour, "dark").palette.primary.main).toBe(colour)
  })

  it.each<[unknown, unknown, string, string]>([
    ["not a colour", "light", DEFAULT_ACCENT, "light"],
    [null, "dark", DEFAULT_ACCENT, "dark"],
    [42, "sepia", DEFAULT_ACCENT, "light"],
    ["#e2477a", null, "#e2477a", "light"],
  ])("a stored accent %j / mode %j falls back instead of failing", (accent, mode, primary, paletteMode) => {
    const t = buildTheme(accent as string, mode as "light")
    expect(t.palette.primary.main).toBe(primary)
    expect(t.palette.mode).toBe(paletteMode)
  })
})

describe("accent list", () => {
  it("names the same colours as the accent icons", async () => {
    const { ICON_ACCENTS } = await import("../components/brandDrawing")
    expect(ACCENTS).toEqual(ICON_ACCENTS)
  })
})

// The component defaults must reach the rendered components: slot and class
// names change between versions of the component set, and a wrong name is
// silently ignored.
function inTheme(node: React.ReactNode, accent?: string) {
  return render(
    <ThemeProvider theme={buildTheme(accent)}>
      <LocalizationProvider dateAdapter={AdapterDayjs}>{node}</LocalizationProvider>
    </ThemeProvider>,
  )
}

describe("picker defaults", () => {
  it("size the calendar, its header, days and week-day labels", () => {
    const { container } = inTheme(<DateCalendar defaultValue={dayjs("2026-07-21")} />)
    const style = (sel: string) => getComputedStyle(container.querySelector(sel) as Element)
    expect(style(".MuiDateCalendar-root").height).toBe("262px")
    expect(style(".MuiPickersCalendarHeader-root")).toMatchObject({
      minHeight: "30px",
      paddingLeft: "12px",
      paddingRight: "4px",
    })
    expect(style(".MuiPickerDay-root")).toMatchObject({ width: "30px", height: "30px", fontSize: "0.74rem" })
    expect(style(".MuiDayCalendar-weekDayLabel")).toMatchObject({ width: "30px", height: "26px", fontSize: "0.66rem" })
    expect(style(".MuiDayCalendar-slideTransition").minHeight).toBe("192px")
  })

  it("size the time list", () => {
    const { container } = inTheme(<DigitalClock defaultValue={dayjs("2026-07-21T10:00")} />)
    expect(getComputedStyle(container.querySelector(".MuiDigitalClock-root") as Element).maxHeight).toBe("262px")
    expect(getComputedStyle(container.querySelector(".MuiDigitalClock-item") as Element)).toMatchObject({
      fontSize: "0.74rem",
      minHeight: "26px",
      paddingTop: "3px",
      paddingBottom: "3px",
    })
  })
})

describe("component defaults", () => {
  it("make text fields small with tight inputs", () => {
    const { container } = inTheme(<TextField label="x" defaultValue="y" />)
    expect(getComputedStyle(container.querySelector("input") as Element)).toMatchObject({
      paddingTop: "4.5px",
      paddingBottom: "4.5px",
      fontSize: "0.8rem",
    })
  })

  it("tint the selected row with the accent", () => {
    const { getByText } = inTheme(
      <List>
        <ListItemButton selected>a</ListItemButton>
        <ListItemButton>b</ListItemButton>
      </List>,
      "#3366ff",
    )
    expect(getComputedStyle(getByText("a")).backgroundColor).toBe("rgba(51, 102, 255, 0.12)")
    expect(getComputedStyle(getByText("a")).borderRadius).toBe("6px")
  })
})
