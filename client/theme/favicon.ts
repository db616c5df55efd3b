// The favicon is the same drawing as the boot page's "/icon.svg": indigo
// arrows, a monogram dark on light systems and white on dark ones. It ignores
// the accent and the chosen mode.
import { FAVICON_SVG } from "../components/brandDrawing"

export { FAVICON_SVG }

export const FAVICON_DATA_URL = "data:image/svg+xml," + encodeURIComponent(FAVICON_SVG)

/** Points the first icon link (or a new one) at the drawing; other icon links stay. */
export function installFavicon(doc: Document): void {
  let link = Array.from(doc.querySelectorAll<HTMLLinkElement>("link[rel]")).find((l) => l.relList.contains("icon"))
  if (!link) {
    link = doc.createElement("link")
    link.rel = "icon"
    doc.head.appendChild(link)
  }
  link.type = "image/svg+xml"
  link.href = FAVICON_DATA_URL
}
