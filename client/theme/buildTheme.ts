import { alpha, createTheme, decomposeColor, type Theme } from "@mui/material/styles"
import type {} from "@mui/x-date-pickers/themeAugmentation"
import { DEFAULT_ACCENT, PALETTE, type ThemeMode } from "./palette"

// A stored accent the component set cannot read would make createTheme throw
// and blank the whole client; such a value falls back to the default accent.
export function usableAccent(accent: unknown): string {
  if (typeof accent !== "string") return DEFAULT_ACCENT
  try {
    decomposeColor(accent)
    return accent
  } catch {
    return DEFAULT_ACCENT
  }
}

export function usableMode(mode: unknown): ThemeMode {
  return mode === "dark" ? "dark" : "light"
}

const DAY = 30
const CALENDAR_HEIGHT = 262
// six week rows plus room for the slide transition
const MONTH_AREA = DAY * 6 + 12

export function buildTheme(accent: string = DEFAULT_ACCENT, mode: ThemeMode = "light"): Theme {
  const a = usableAccent(accent)
  const m = usableMode(mode)
  const c = PALETTE[m]
  const clockItem = { fontSize: "0.74rem", minHeight: 26, paddingTop: 3, paddingBottom: 3 }

  return createTheme({
    palette: {
      mode: m,
      primary: { main: a },
      background: { default: c.bg, paper: c.paper },
      text: { primary: c.textP, secondary: c.textS },
      divider: c.divider,
    },
    shape: { borderRadius: 6 },
    typography: {
      fontFamily: "Inter, Roboto, system-ui, -apple-system, sans-serif",
      fontSize: 12,
      h5: { fontWeight: 600, fontSize: "1.05rem" },
      h6: { fontWeight: 600, fontSize: "0.9rem" },
      subtitle1: { fontSize: "0.82rem", fontWeight: 600 },
      subtitle2: { fontSize: "0.72rem", fontWeight: 600 },
      body2: { fontSize: "0.74rem" },
      caption: { fontSize: "0.66rem" },
    },
    components: {
      MuiAppBar: {
        defaultProps: { color: "inherit", elevation: 0 },
        styleOverrides: { root: { backgroundColor: c.appbar, borderBottom: `1px solid ${c.divider}` } },
      },
      MuiCard: {
        defaultProps: { variant: "outlined" },
        styleOverrides: { root: { borderColor: c.divider } },
      },
      MuiPaper: {
        styleOverrides: { outlined: { borderColor: c.divider } },
      },
      MuiDrawer: {
        styleOverrides: { paper: { backgroundColor: c.paper, borderRight: `1px solid ${c.divider}` } },
      },
      MuiButton: {
        defaultProps: { size: "small", disableElevation: true },
        styleOverrides: { root: { textTransform: "none", borderRadius: 6, fontWeight: 500 } },
      },
      MuiDialogTitle: {
        styleOverrides: { root: { padding: "6px 8px" } },
      },
      MuiDialogContent: {
        styleOverrides: { root: { padding: 8 }, dividers: { padding: 8 } },
      },
      MuiDialogActions: {
        styleOverrides: { root: { padding: "4px 8px 6px" } },
      },
      MuiList: {
        styleOverrides: { root: { "& > :last-child": { borderBottom: "none" } } },
      },
      MuiTextField: {
        defaultProps: { size: "small" },
      },
      MuiOutlinedInput: {
        styleOverrides: { inputSizeSmall: { paddingTop: 4.5, paddingBottom: 4.5 } },
      },
      MuiInputBase: {
        styleOverrides: { root: { fontSize: "0.8rem" } },
      },
      // Compact inputs are shorter than the component set assumes, so a resting
      // label would sit on the bottom border: centre it on the input line.
      MuiInputLabel: {
        styleOverrides: {
          sizeSmall: {
            "&:not(.MuiInputLabel-shrink)": { transform: "translate(14px, 5px) scale(1)", fontSize: "0.8rem" },
          },
        },
      },
      MuiMenuItem: {
        styleOverrides: { root: { fontSize: "0.8rem" } },
      },
      MuiChip: {
        defaultProps: { size: "small" },
        styleOverrides: { root: { fontWeight: 500 } },
      },
      MuiListItemButton: {
        styleOverrides: {
          root: {
            borderRadius: 6,
            marginLeft: 4,
            marginRight: 4,
            paddingTop: 2,
            paddingBottom: 2,
            minHeight: 0,
            "&.Mui-selected": { backgroundColor: alpha(a, 0.12) },
            "&.Mui-selected:hover": { backgroundColor: alpha(a, 0.2) },
          },
        },
      },
      MuiListItemIcon: {
        styleOverrides: { root: { color: c.textS, minWidth: 28 } },
      },
      MuiDateCalendar: {
        styleOverrides: { root: { height: CALENDAR_HEIGHT } },
      },
      MuiPickersCalendarHeader: {
        styleOverrides: {
          root: { marginTop: 4, marginBottom: 2, minHeight: 30, paddingLeft: 12, paddingRight: 4 },
        },
      },
      MuiPickerDay: {
        styleOverrides: { root: { width: DAY, height: DAY, margin: "1px 2px", fontSize: "0.74rem" } },
      },
      MuiDayCalendar: {
        styleOverrides: {
          weekDayLabel: { width: DAY, height: 26, margin: "0 2px", fontSize: "0.66rem" },
          slideTransition: { minHeight: MONTH_AREA },
        },
      },
      MuiDigitalClock: {
        styleOverrides: { root: { maxHeight: CALENDAR_HEIGHT }, item: clockItem },
      },
      MuiMultiSectionDigitalClock: {
        styleOverrides: { root: { height: CALENDAR_HEIGHT } },
      },
      MuiMultiSectionDigitalClockSection: {
        styleOverrides: { root: { maxHeight: CALENDAR_HEIGHT }, item: clockItem },
      },
    },
  })
}
