// The quick-open button of the top bar and its shortcut (Ctrl+K, or Cmd+K on
// a Mac). The palette itself is loaded on first use.
import SearchOutlined from "@mui/icons-material/SearchOutlined"
import IconButton from "@mui/material/IconButton"
import Tooltip from "@mui/material/Tooltip"
import { lazy, Suspense, useEffect, useState } from "react"
import { useI18n } from "../../i18n"

const QuickOpenDialog = lazy(() => import("./QuickOpenDialog"))

/** Ctrl+K, or Cmd+K on a Mac; never with Shift or Alt, which other tools take. */
export function isQuickOpenKey(e: Pick<KeyboardEvent, "key" | "ctrlKey" | "metaKey" | "shiftKey" | "altKey">): boolean {
  return (e.ctrlKey || e.metaKey) && !e.shiftKey && !e.altKey && e.key.toLowerCase() === "k"
}

export function QuickOpen() {
  const { t } = useI18n()
  const [open, setOpen] = useState(false)
  // Mounted once opened, so that reopening does not load it again.
  const [loaded, setLoaded] = useState(false)

  useEffect(() => {
    const onKey = (e: KeyboardEvent) => {
      if (!isQuickOpenKey(e)) return
      e.preventDefault()
      setLoaded(true)
      setOpen((v) => !v)
    }
    window.addEventListener("keydown", onKey, true)
    return () => window.removeEventListener("keydown", onKey, true)
  }, [])

  return (
    <>
      <Tooltip title={t("palette.open")}>
        <IconButton
          aria-label={t("palette.open")}
          data-testid="quick-open"
          onClick={() => {
            setLoaded(true)
            setOpen(true)
          }}
          sx={{ flexShrink: 0 }}
        >
          <SearchOutlined />
        </IconButton>
      </Tooltip>
      {loaded && (
        <Suspense fallback={null}>
          <QuickOpenDialog open={open} onClose={() => setOpen(false)} />
        </Suspense>
      )}
    </>
  )
}
