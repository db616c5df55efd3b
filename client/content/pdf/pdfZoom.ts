// Zoom rules of the full-screen PDF viewer.

export const PDF_MIN_ZOOM = 1
export const PDF_MAX_ZOOM = 4
export const PDF_BUTTON_STEP = 0.25
export const PDF_WHEEL_FACTOR = 0.01
/** Pages are never drawn wider than this at zoom 1. */
export const PDF_MAX_BASE_WIDTH = 1400

/** Clamped to 1…4 and rounded to three decimals. */
export function clampPdfZoom(z: number): number {
  const c = Math.min(PDF_MAX_ZOOM, Math.max(PDF_MIN_ZOOM, z))
  return Math.round(c * 1000) / 1000
}

export function baseWidth(windowWidth: number | undefined): number {
  return windowWidth === undefined ? 800 : Math.min(windowWidth, PDF_MAX_BASE_WIDTH)
}

export function pageWidth(base: number, zoom: number): number {
  return Math.round(base * zoom)
}

/** A control-wheel (trackpad pinch) step from the live zoom. */
export function wheelPdfZoom(live: number, deltaY: number): number {
  return clampPdfZoom(live - deltaY * PDF_WHEEL_FACTOR)
}

/** Scroll positions that keep the same part of the page in view after a zoom change. */
export function rescaledScroll(
  scroll: { left: number; top: number },
  from: number,
  to: number,
): { left: number; top: number } {
  const f = to / from
  return { left: scroll.left * f, top: scroll.top * f }
}
