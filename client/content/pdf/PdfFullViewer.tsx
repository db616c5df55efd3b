// The full-screen PDF viewer: buttons, control-wheel and pinch zoom, panning
// by dragging. Pinching shows a cheap visual scale; the pages are drawn
// again at the new width only when the zoom is committed.
import CloseOutlined from "@mui/icons-material/CloseOutlined"
import ZoomInOutlined from "@mui/icons-material/ZoomInOutlined"
import ZoomOutOutlined from "@mui/icons-material/ZoomOutOutlined"
import Box from "@mui/material/Box"
import CircularProgress from "@mui/material/CircularProgress"
import IconButton from "@mui/material/IconButton"
import Typography from "@mui/material/Typography"
import { useEffect, useRef, useState, type PointerEvent as ReactPointerEvent } from "react"
import { useI18n } from "../../i18n"
import { AppDialog } from "../../shell/AppDialog"
import { PdfPages } from "./PdfPages"
import { baseWidth, clampPdfZoom, pageWidth, PDF_BUTTON_STEP, rescaledScroll, wheelPdfZoom } from "./pdfZoom"
import { usePdf } from "./usePdf"

export interface PdfFullViewerProps {
  url: string
  open: boolean
  onClose: () => void
}

interface Point {
  x: number
  y: number
}

const distance = (a: Point, b: Point) => Math.hypot(a.x - b.x, a.y - b.y)

export function PdfFullViewer({ url, open, onClose }: PdfFullViewerProps) {
  const { t } = useI18n()
  const { doc, failed } = usePdf(open ? url : null)
  const [scroller, setScroller] = useState<HTMLDivElement | null>(null)
  const [base, setBase] = useState(() => baseWidth(typeof window === "undefined" ? undefined : window.innerWidth))
  const [committed, setCommitted] = useState(1)
  const [live, setLive] = useState(1)
  const [pinching, setPinching] = useState(false)
  const committedRef = useRef(1)
  const liveRef = useRef(1)
  const pointers = useRef(new Map<number, Point>())
  const pinch = useRef<{ distance: number; zoom: number } | null>(null)
  const last = useRef<Point | null>(null)

  useEffect(() => {
    const resize = () => setBase(baseWidth(window.innerWidth))
    window.addEventListener("resize", resize)
    return () => window.removeEventListener("resize", resize)
  }, [])

  useEffect(() => {
    if (!open) return
    committedRef.current = liveRef.current = 1
    setCommitted(1)
    setLive(1)
    pointers.current.clear()
    pinch.current = null
  }, [open])

  const showLive = (z: number) => {
    liveRef.current = clampPdfZoom(z)
    setLive(liveRef.current)
  }
  const commit = (z: number) => {
    const next = clampPdfZoom(z)
    const prev = committedRef.current
    committedRef.current = liveRef.current = next
    setCommitted(next)
    setLive(next)
    if (scroller && next !== prev) {
      const to = rescaledScroll({ left: scroller.scrollLeft, top: scroller.scrollTop }, prev, next)
      // After the pages took their new size.
      requestAnimationFrame(() => scroller.scrollTo(to))
    }
  }

  // Registered by hand: React's wheel listener is passive and cannot keep the page still.
  useEffect(() => {
    if (!scroller) return
    const onWheel = (e: WheelEvent) => {
      if (!e.ctrlKey) return
      e.preventDefault()
      commit(wheelPdfZoom(liveRef.current, e.deltaY))
    }
    scroller.addEventListener("wheel", onWheel, { passive: false })
    return () => scroller.removeEventListener("wheel", onWheel)
  })

  const onPointerDown = (e: ReactPointerEvent<HTMLElement>) => {
    try {
      e.currentTarget.setPointerCapture(e.pointerId)
    } catch {
      // synthetic pointers cannot be captured
    }
    pointers.current.set(e.pointerId, { x: e.clientX, y: e.clientY })
    const pts = [...pointers.current.values()]
    if (pts.length === 2) {
      pinch.current = { distance: distance(pts[0], pts[1]), zoom: liveRef.current }
      setPinching(true)
    }
    last.current = { x: e.clientX, y: e.clientY }
  }
  const onPointerMove = (e: ReactPointerEvent<HTMLElement>) => {
    if (!pointers.current.has(e.pointerId)) return
    pointers.current.set(e.pointerId, { x: e.clientX, y: e.clientY })
    const pts = [...pointers.current.values()]
    if (pinch.current && pts.length >= 2) {
      const start = pinch.current
      if (start.distance > 0) showLive((start.zoom * distance(pts[0], pts[1])) / start.distance)
    } else if (pts.length === 1 && last.current && scroller) {
      scroller.scrollBy(last.current.x - e.clientX, last.current.y - e.clientY)
      last.current = { x: e.clientX, y: e.clientY }
    }
  }
  const onPointerUp = (e: ReactPointerEvent<HTMLElement>) => {
    pointers.current.delete(e.pointerId)
    last.current = null
    if (pointers.current.size < 2 && pinch.current) {
      pinch.current = null
      setPinching(false)
      commit(liveRef.current)
    }
  }

  const white = { color: "#fff" }
  return (
    <AppDialog
      open={open}
      onClose={onClose}
      fullScreen
      slotProps={{ paper: { sx: { bgcolor: "rgba(0,0,0,0.92)", backgroundImage: "none" } } }}
    >
      <Box
        ref={setScroller}
        data-testid="pdf-full"
        data-zoom={committed}
        data-pages={doc?.numPages ?? undefined}
        onPointerDown={onPointerDown}
        onPointerMove={onPointerMove}
        onPointerUp={onPointerUp}
        onPointerCancel={onPointerUp}
        sx={{
          position: "absolute",
          inset: 0,
          overflow: "auto",
          overscrollBehavior: "contain",
          touchAction: "none",
          pt: "calc(env(safe-area-inset-top, 0px) + 56px)",
          pb: 2,
          userSelect: "none",
        }}
      >
        {failed ? (
          <Typography sx={{ color: "#fff", textAlign: "center" }} data-testid="pdf-error">
            {t("ui.file.pdfError")}
          </Typography>
        ) : doc ? (
          <Box
            sx={{
              width: "max-content",
              minWidth: "100%",
              display: "flex",
              flexDirection: "column",
              alignItems: "center",
              transformOrigin: "top center",
            }}
            style={{
              transform: live !== committed ? `scale(${live / committed})` : undefined,
              transition: pinching ? "none" : "transform 0.1s",
            }}
          >
            <PdfPages
              doc={doc}
              width={pageWidth(base, committed)}
              scroller={scroller}
              gap={12}
              canvasStyle={{ maxWidth: "none", boxShadow: "0 2px 12px rgba(0,0,0,0.5)" }}
            />
          </Box>
        ) : (
          <Box sx={{ display: "flex", justifyContent: "center", pt: 4 }}>
            <CircularProgress size={28} sx={white} />
          </Box>
        )}
      </Box>
      <Box
        sx={{
          position: "absolute",
          top: "calc(env(safe-area-inset-top, 0px) + 8px)",
          right: "calc(env(safe-area-inset-right, 0px) + 8px)",
          display: "flex",
          gap: 0.5,
        }}
      >
        <IconButton
          aria-label={t("misc.imageViewer.zoomOut")}
          sx={white}
          onClick={() => commit(liveRef.current - PDF_BUTTON_STEP)}
        >
          <ZoomOutOutlined />
        </IconButton>
        <IconButton
          aria-label={t("misc.imageViewer.zoomIn")}
          sx={white}
          onClick={() => commit(liveRef.current + PDF_BUTTON_STEP)}
        >
          <ZoomInOutlined />
        </IconButton>
        <IconButton aria-label={t("misc.imageViewer.close")} sx={white} onClick={onClose}>
          <CloseOutlined />
        </IconButton>
      </Box>
    </AppDialog>
  )
}
