// The four adaptations the application layout installs inside the mobile
// app: status bar, back key, files shared in, and the on-screen keyboard.
import { useTheme } from "@mui/material/styles"
import { useEffect, useRef } from "react"
import { useNavigate } from "react-router"
import { useToast } from "../components/ToastHost"
import { promptIfUnsaved } from "../components/unsavedRegistry"
import { useI18n } from "../i18n"
import { backClosesDialog } from "../shell/useBackClose"
import { PALETTE } from "../theme/palette"
import { createBackKeyHandler } from "./backKey"
import {
  isEditable,
  keyboard,
  keyboardDidHide,
  keyboardDidShow,
  keyboardWillHide,
  keyboardWillShow,
  scheduleReveal,
} from "./caret"
import { plugins } from "./mobileBridge"
import type { HostPlatform } from "./platform"
import { setSharedFiles } from "./sharedFiles"
import { receiveShare } from "./sharedIn"

/** The bar above the page takes the application bar's colour, and its icons stay readable. */
export function useStatusBar(platform: HostPlatform): void {
  const mode = useTheme().palette.mode
  useEffect(() => {
    // Dark icons on the light bar, light icons on the dark one.
    void plugins.statusBarStyle(mode === "dark" ? "DARK" : "LIGHT")
    if (platform === "android") {
      void plugins.statusBarColour(PALETTE[mode].appbar)
      void plugins.statusBarOverlay(false)
    }
  }, [mode, platform])
}

export function useBackKey(platform: HostPlatform): void {
  const { t } = useI18n()
  const toast = useToast()
  useEffect(() => {
    if (platform !== "android") return
    const handle = createBackKeyHandler({
      blurFocused: () => {
        const el = document.activeElement
        if (el instanceof HTMLElement) el.blur()
      },
      dialogOpen: backClosesDialog,
      promptIfUnsaved,
      goBack: () => window.history.back(),
      exitApp: () => void plugins.exitApp(),
      showExitHint: () => toast(t("misc.exit.confirm"), "info"),
      now: () => Date.now(),
    })
    return plugins.onBackButton((e) => handle(e?.canGoBack === true))
  }, [platform, t, toast])
}

// Shares already taken in this run of the client.
const takenShares = new Set<string>()

/** On start and on every return to the foreground: files shared in are offered in the files section. */
export function useSharedFilesIn(): void {
  const navigate = useNavigate()
  // Only mounting and resuming ask for shares, not every navigation.
  const navigateRef = useRef(navigate)
  navigateRef.current = navigate
  useEffect(() => {
    let mounted = true
    const check = async () => {
      const files = await receiveShare({ check: plugins.checkShared, read: plugins.readFile }, takenShares)
      if (!files || !mounted) return
      setSharedFiles(files)
      void navigateRef.current("/files")
    }
    void check()
    const stop = plugins.onResume(() => void check())
    return () => {
      mounted = false
      stop()
    }
  }, [])
}

/** Keeps the caret of the focused field above the keyboard. */
export function useKeyboardCaret(): void {
  useEffect(() => {
    const height = (e: { keyboardHeight?: number } | undefined) => e?.keyboardHeight
    const stops = [
      plugins.onKeyboard("keyboardWillShow", (e) => keyboardWillShow(height(e))),
      plugins.onKeyboard("keyboardDidShow", (e) => keyboardDidShow(height(e))),
      plugins.onKeyboard("keyboardWillHide", () => keyboardWillHide()),
      plugins.onKeyboard("keyboardDidHide", () => keyboardDidHide()),
    ]
    const onFocus = (e: FocusEvent) => {
      if (isEditable(e.target as Element | null)) scheduleReveal(keyboard.open)
    }
    const onInput = () => {
      if (isEditable(document.activeElement)) scheduleReveal(true)
    }
    const onResize = () => scheduleReveal(true)
    document.addEventListener("focusin", onFocus)
    document.addEventListener("input", onInput)
    window.visualViewport?.addEventListener("resize", onResize)
    return () => {
      for (const stop of stops) stop()
      document.removeEventListener("focusin", onFocus)
      document.removeEventListener("input", onInput)
      window.visualViewport?.removeEventListener("resize", onResize)
    }
  }, [])
}
