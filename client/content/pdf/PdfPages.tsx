// The pages of a document at one width. Every page keeps its place (a box of
// its height) but only those near the visible part of the scroll box hold a
// drawn canvas, so a document of hundreds of pages opens as fast as a short
// one and its memory stays that of a few pages.
import Box from "@mui/material/Box"
import { useEffect, useRef, useState, type CSSProperties } from "react"
import type { PdfDocument } from "./pdfjs"

/** How far beyond the visible part pages are drawn (and kept). */
const NEAR = "150% 0px"

export interface PdfPagesProps {
  doc: PdfDocument
  width: number
  /** The element that scrolls the pages. */
  scroller: HTMLElement | null
  gap: number
  canvasStyle?: CSSProperties
}

export function PdfPages({ doc, width, scroller, gap, canvasStyle }: PdfPagesProps) {
  // Until a page is measured it is assumed to have the first page's shape.
  const [ratio, setRatio] = useState<number | null>(null)
  const [ratios, setRatios] = useState<Record<number, number>>({})
  useEffect(() => {
    let live = true
    void doc.getPage(1).then((p) => {
      const v = p.getViewport({ scale: 1 })
      if (live) setRatio(v.height / v.width)
    })
    return () => {
      live = false
    }
  }, [doc])
  if (ratio === null || width <= 0 || !scroller) return null
  const pages = Array.from({ length: doc.numPages }, (_, i) => i + 1)
  return (
    <>
      {pages.map((n) => (
        <PdfPage
          key={n}
          doc={doc}
          n={n}
          width={width}
          height={Math.round(width * (ratios[n] ?? ratio))}
          scroller={scroller}
          gap={gap}
          canvasStyle={canvasStyle}
          onRatio={(r) => setRatios((all) => (all[n] === r ? all : { ...all, [n]: r }))}
        />
      ))}
    </>
  )
}

function PdfPage({
  doc,
  n,
  width,
  height,
  scroller,
  gap,
  canvasStyle,
  onRatio,
}: {
  doc: PdfDocument
  n: number
  width: number
  height: number
  scroller: HTMLElement
  gap: number
  canvasStyle?: CSSProperties
  onRatio: (r: number) => void
}) {
  const box = useRef<HTMLDivElement>(null)
  const canvas = useRef<HTMLCanvasElement>(null)
  const [near, setNear] = useState(false)
  const onRatioRef = useRef(onRatio)
  onRatioRef.current = onRatio

  useEffect(() => {
    const el = box.current
    if (!el) return
    const seen = new IntersectionObserver((entries) => setNear(entries.some((e) => e.isIntersecting)), {
      root: scroller,
      rootMargin: NEAR,
    })
    seen.observe(el)
    return () => seen.disconnect()
  }, [scroller])

  useEffect(() => {
    if (!near) return
    let stopped = false
    let task: { cancel: () => void } | null = null
    void (async () => {
      const page = await doc.getPage(n)
      const c = canvas.current
      if (stopped || !c) return
      const base = page.getViewport({ scale: 1 })
      onRatioRef.current(base.height / base.width)
      const viewport = page.getViewport({ scale: width / base.width })
      const dpr = window.devicePixelRatio || 1
      c.width = Math.floor(viewport.width * dpr)
      c.height = Math.floor(viewport.height * dpr)
      c.style.width = `${Math.floor(viewport.width)}px`
      const render = page.render({
        canvas: c,
        viewport,
        transform: dpr !== 1 ? [dpr, 0, 0, dpr, 0, 0] : undefined,
      })
      task = render
      await render.promise.catch(() => undefined)
      if (!stopped) c.dataset.drawn = "true"
    })()
    return () => {
      stopped = true
      task?.cancel()
    }
  }, [doc, n, width, near])

  return (
    <Box
      ref={box}
      data-page={n}
      sx={{ width, height, mb: `${gap}px`, flex: "0 0 auto", maxWidth: "100%", position: "relative" }}
    >
      {near && (
        <canvas
          ref={canvas}
          aria-label={`page ${n}`}
          style={{ display: "block", maxWidth: "100%", height: "auto", background: "#fff", ...canvasStyle }}
        />
      )}
    </Box>
  )
}
