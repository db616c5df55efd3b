// The brand mark's geometry and the standalone SVG drawings made from it
// (favicon, per-accent icons, app icons). Kept free of React and the DOM so
// the icon generator and the boot page can use the same numbers.

export const BRAND_INDIGO = "#4f46e5"
export const BRAND_INK = "#22272e"

/** View box of the spinner and the splash: both layers share it. */
export const SPINNER_VIEW_BOX = "90 90 844 844"
export const SPINNER_STROKE = 66

export const ARROW_ARCS = ["M 605 164 A 360 360 0 0 1 605 860", "M 419 860 A 360 360 0 0 1 419 164"] as const

export const SPINNER_ARROWHEADS = ["509,886 622,798 588,922", "516,138 402,102 436,226"] as const

export const MONOGRAM = ["359,359 424,482 512,359 600,482 665,359", "359,665 424,542 512,665 600,542 665,665"] as const

/** The still mark of headers: tighter box, thinner strokes, smaller arrowheads. */
export const MARK_VIEW_BOX = "130 130 764 764"
export const MARK_STROKE = 60
export const MARK_ARROWHEADS = ["561,872 597,831 613,889", "463,152 427,193 411,135"] as const

export const FAVICON_VIEW_BOX = "135 135 754 754"

export const ICON_ACCENTS = {
  coral: "#ef6c33",
  orange: "#e8590c",
  amber: "#f59e0b",
  rose: "#e2477a",
  teal: "#0d9488",
  cyan: "#0891b2",
  sky: "#0ea5e9",
  lilac: "#7c6cf0",
  indigo: "#4f46e5",
  blue: "#3366ff",
  green: "#12a150",
} as const

export type AccentName = keyof typeof ICON_ACCENTS

function arrowsMarkup(color: string, stroke: number, heads: readonly string[]): string {
  const arcs = ARROW_ARCS.map((d) => `<path d="${d}"/>`).join("")
  const tips = heads.map((p) => `<polygon points="${p}"/>`).join("")
  return (
    `<g fill="none" stroke="${color}" stroke-width="${stroke}" stroke-linecap="butt">${arcs}</g>` +
    `<g fill="${color}">${tips}</g>`
  )
}

function monogramMarkup(attrs: string, stroke: number): string {
  const lines = MONOGRAM.map((p) => `<polyline points="${p}"/>`).join("")
  return `<g ${attrs} fill="none" stroke-width="${stroke}" stroke-linecap="round" stroke-linejoin="round">${lines}</g>`
}

/**
 * The favicon: the mark's arcs with the small arrowheads, monogram dark on
 * light tabs and white on dark ones. It follows neither the accent nor the
 * chosen mode, only the system's colour scheme.
 */
export const FAVICON_SVG =
  `<svg xmlns="http://www.w3.org/2000/svg" viewBox="${FAVICON_VIEW_BOX}" width="754" height="754">` +
  `<style>.m{stroke:${BRAND_INK}}@media (prefers-color-scheme: dark){.m{stroke:#ffffff}}</style>` +
  arrowsMarkup(BRAND_INDIGO, SPINNER_STROKE, MARK_ARROWHEADS) +
  monogramMarkup('class="m"', SPINNER_STROKE) +
  `</svg>\n`

/** Nodes of the accent icon's lattice: two zigzags meeting at three points. */
const LATTICE_UPPER = [
  [232, 512],
  [372, 322],
  [512, 512],
  [652, 322],
  [792, 512],
] as const
const LATTICE_LOWER = [
  [232, 512],
  [372, 702],
  [512, 512],
  [652, 702],
  [792, 512],
] as const

/** The distinct nodes of the lattice, in drawing order. */
export function latticeNodes(): Array<readonly [number, number]> {
  const seen = new Set<string>()
  const out: Array<readonly [number, number]> = []
  for (const p of [...LATTICE_UPPER, ...LATTICE_LOWER]) {
    const k = p.join(",")
    if (!seen.has(k)) {
      seen.add(k)
      out.push(p)
    }
  }
  return out
}

/** Icon of one accent: white rounded square, the lattice in the accent, dark dots on its nodes. */
export function accentIconSvg(color: string): string {
  const pts = (ps: ReadonlyArray<readonly [number, number]>) => ps.map((p) => p.join(",")).join(" ")
  const dots = latticeNodes()
    .map(([x, y]) => `<circle cx="${x}" cy="${y}" r="34"/>`)
    .join("")
  return (
    `<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 1024 1024" width="1024" height="1024">` +
    `<rect width="1024" height="1024" rx="230" fill="#ffffff"/>` +
    `<g fill="none" stroke="${color}" stroke-width="40" stroke-linecap="round" stroke-linejoin="round">` +
    `<polyline points="${pts(LATTICE_UPPER)}"/><polyline points="${pts(LATTICE_LOWER)}"/></g>` +
    `<g fill="${BRAND_INK}">${dots}</g></svg>\n`
  )
}

/**
 * Raster app icon source: the still brand mark on white, in a 1024 box.
 * `rounded` gives the square its corner radius; iOS rounds touch icons
 * itself, so those stay square.
 */
export function appIconSvg(rounded: boolean): string {
  // The mark's 764 box scaled to 70% of the icon and centred.
  const scale = (1024 * 0.7) / 764
  const offset = (1024 - 764 * scale) / 2 - 130 * scale
  return (
    `<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 1024 1024" width="1024" height="1024">` +
    `<rect width="1024" height="1024"${rounded ? ' rx="230"' : ""} fill="#ffffff"/>` +
    `<g transform="translate(${offset.toFixed(2)} ${offset.toFixed(2)}) scale(${scale.toFixed(5)})">` +
    arrowsMarkup(BRAND_INDIGO, MARK_STROKE, MARK_ARROWHEADS) +
    monogramMarkup(`stroke="${BRAND_INK}"`, MARK_STROKE) +
    `</g></svg>\n`
  )
}
