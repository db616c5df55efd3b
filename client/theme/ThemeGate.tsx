import { useEffect, useMemo, type ReactNode } from "react"
import CssBaseline from "@mui/material/CssBaseline"
import { ThemeProvider } from "@mui/material/styles"
import { useAccent, useThemeMode } from "../prefs"
import { buildTheme, usableMode } from "./buildTheme"
import { installFavicon } from "./favicon"
import { isDesktopHost, setHostBackground } from "./hostBackground"
import { storeMobileThemeMode } from "./mobileThemeMode"

/** Provides the theme built from the mode and accent preferences and keeps the page's surroundings in step. */
export function ThemeGate({ children }: { children?: ReactNode }) {
  const [mode] = useThemeMode()
  const [accent] = useAccent()
  const theme = useMemo(() => buildTheme(accent, mode), [accent, mode])
  const effectiveMode = usableMode(mode)

  useEffect(() => {
    installFavicon(document)
  }, [])

  useEffect(() => {
    // Replaces the colour the boot page painted before the client existed.
    document.documentElement.style.background = theme.palette.background.default
    // The area under the desktop window's transparent title bar matches the bars and drawer.
    if (isDesktopHost()) setHostBackground(theme.palette.background.paper)
  }, [theme])

  useEffect(() => {
    storeMobileThemeMode(effectiveMode)
  }, [effectiveMode])

  return (
    <ThemeProvider theme={theme}>
      <CssBaseline />
      {children}
    </ThemeProvider>
  )
}
