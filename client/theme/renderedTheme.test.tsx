// The component defaults must reach the rendered components: slot and class
// names change between versions of the component set, and a wrong name is
// silently ignored.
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

afterEach(cleanup)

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
    expect(style(".MuiPickersCalendarHeader-root")).toMatchObject({ minHeight: "30px", paddingLeft: "12px", paddingRight: "4px" })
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
