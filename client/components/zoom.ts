// Zoom arithmetic of the picture viewer, kept apart from the pointer handling.

export const MIN_ZOOM = 1
export const MAX_ZOOM = 6
export const BUTTON_STEP = 0.5
export const WHEEL_STEP = 0.3
export const DOUBLE_CLICK_ZOOM = 2.5

export function clampZoom(z: number): number {
  if (Number.isNaN(z)) return MIN_ZOOM
  return Math.min(MAX_ZOOM, Math.max(MIN_ZOOM, z))
}

export function wheelZoom(z: number, deltaY: number): number {
  return clampZoom(z - Math.sign(deltaY) * WHEEL_STEP)
}

/** At rest, zoom in; zoomed in, back to rest. */
export function doubleClickZoom(z: number): number {
  return z === MIN_ZOOM ? DOUBLE_CLICK_ZOOM : MIN_ZOOM
}

export function pinchZoom(startZoom: number, startDistance: number, distance: number): number {
  if (startDistance <= 0) return clampZoom(startZoom)
  return clampZoom((startZoom * distance) / startDistance)
}
