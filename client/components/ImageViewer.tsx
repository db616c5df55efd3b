import CloseOutlined from "@mui/icons-material/CloseOutlined"
import ZoomInOutlined from "@mui/icons-material/ZoomInOutlined"
import ZoomOutOutlined from "@mui/icons-material/ZoomOutOutlined"
import Box from "@mui/material/Box"
import IconButton from "@mui/material/IconButton"
import { useEffect, useRef, useState, type PointerEvent as ReactPointerEvent } from "react"
import { useI18n } from "../i18n"
import { AppDialog } from "../shell/AppDialog"
import { BUTTON_STEP, clampZoom, doubleClickZoom, MIN_ZOOM, pinchZoom, wheelZoom } from "./zoom"

export interface ImageViewerProps {
  url: string
  open: boolean
  onClose: () => void
}

interface Point {
  x: number
  y: number
}

const distance = (a: Point, b: Point) => Math.hypot(a.x - b.x, a.y - b.y)

/** Full-screen picture with wheel, double-click, pinch zoom and panning. */
export function ImageViewer({ url, open, onClose }: ImageViewerProps) {
  const { t } = useI18n()
  const [zoom, setZoomState] = useState(MIN_ZOOM)
  const [pan, setPan] = useState<Point>({ x: 0, y: 0 })
  const [gesture, setGesture] = useState(false)
  const zoomRef = useRef(MIN_ZOOM)
  const panRef = useRef<Point>({ x: 0, y: 0 })
  const pointers = useRef(new Map<number, Point>())
  const pinch = useRef<{ distance: number; zoom: number } | null>(null)
  const drag = useRef<{ start: Point; pan: Point } | null>(null)

  const setZoom = (z: number) => {
    zoomRef.current = clampZoom(z)
    setZoomState(zoomRef.current)
  }
  const movePan = (p: Point) => {
    panRef.current = p
    setPan(p)
  }

  useEffect(() => {
    if (!open) return
    setZoom(MIN_ZOOM)
    movePan({ x: 0, y: 0 })
    pointers.current.clear()
    pinch.current = null
    drag.current = null
    setGesture(false)
  }, [open])

  const onPointerDown = (e: ReactPointerEvent<HTMLElement>) => {
    try {
      e.currentTarget.setPointerCapture(e.pointerId)
    } catch {
      // synthetic pointers cannot be captured
    }
    pointers.current.set(e.pointerId, { x: e.clientX, y: e.clientY })
    const pts = [...pointers.current.values()]
    if (pts.length === 2) {
      pinch.current = { distance: distance(pts[0], pts[1]), zoom: zoomRef.current }
      drag.current = null
      setGesture(true)
    } else if (pts.length === 1 && zoomRef.current > MIN_ZOOM) {
      drag.current = { start: { x: e.clientX, y: e.clientY }, pan: panRef.current }
      setGesture(true)
    }
  }

  const onPointerMove = (e: ReactPointerEvent<HTMLElement>) => {
    if (!pointers.current.has(e.pointerId)) return
    pointers.current.set(e.pointerId, { x: e.clientX, y: e.clientY })
    const pts = [...pointers.current.values()]
    if (pinch.current && pts.length >= 2) {
      setZoom(pinchZoom(pinch.current.zoom, pinch.current.distance, distance(pts[0], pts[1])))
    } else if (drag.current) {
      const d = drag.current
      movePan({ x: d.pan.x + e.clientX - d.start.x, y: d.pan.y + e.clientY - d.start.y })
    }
  }

  const onPointerUp = (e: ReactPointerEvent<HTMLElement>) => {
    pointers.current.delete(e.pointerId)
    if (pointers.current.size < 2) pinch.current = null
    drag.current = null
    setGesture(false)
  }

  const onDoubleClick = () => {
    const next = doubleClickZoom(zoomRef.current)
    setZoom(next)
    if (next === MIN_ZOOM) movePan({ x: 0, y: 0 })
  }

  const buttonSx = { color: "#fff" }
  return (
    <AppDialog
      open={open}
      onClose={onClose}
      fullScreen
      slotProps={{ paper: { sx: { bgcolor: "rgba(0,0,0,0.92)", backgroundImage: "none" } } }}
    >
      <Box
        sx={{
          position: "relative",
          width: "100%",
          height: "100%",
          display: "flex",
          alignItems: "center",
          justifyContent: "center",
          overflow: "hidden",
        }}
      >
        <Box
          component="img"
          src={url}
          alt=""
          draggable={false}
          data-zoom={zoom}
          onWheel={(e) => setZoom(wheelZoom(zoomRef.current, e.deltaY))}
          onDoubleClick={onDoubleClick}
          onPointerDown={onPointerDown}
          onPointerMove={onPointerMove}
          onPointerUp={onPointerUp}
          onPointerCancel={onPointerUp}
          onDragStart={(e) => e.preventDefault()}
          sx={{
            maxWidth: "100%",
            maxHeight: "100%",
            objectFit: "contain",
            userSelect: "none",
            WebkitUserSelect: "none",
            touchAction: "none",
          }}
          // inline, not sx: these change on every pointer move
          style={{
            cursor: zoom > MIN_ZOOM ? "grab" : "zoom-in",
            transform: `translate(${pan.x}px, ${pan.y}px) scale(${zoom})`,
            transition: gesture ? "none" : "transform 0.15s",
          }}
        />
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
            sx={buttonSx}
            onClick={() => setZoom(zoomRef.current - BUTTON_STEP)}
          >
            <ZoomOutOutlined />
          </IconButton>
          <IconButton
            aria-label={t("misc.imageViewer.zoomIn")}
            sx={buttonSx}
            onClick={() => setZoom(zoomRef.current + BUTTON_STEP)}
          >
            <ZoomInOutlined />
          </IconButton>
          <IconButton aria-label={t("misc.imageViewer.close")} sx={buttonSx} onClick={onClose}>
            <CloseOutlined />
          </IconButton>
        </Box>
      </Box>
    </AppDialog>
  )
}
