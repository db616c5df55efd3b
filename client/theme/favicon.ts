// The favicon: the brand arrows in indigo and the monogram, dark on light
// systems and white on dark ones. It ignores the accent and the chosen mode.
export const FAVICON_SVG =
  '<svg xmlns="http://www.w3.org/2000/svg" viewBox="135 135 754 754" width="754" height="754">' +
  "<style>.m{stroke:#22272e}@media (prefers-color-scheme: dark){.m{stroke:#ffffff}}</style>" +
  '<g fill="none" stroke="#4f46e5" stroke-width="66" stroke-linecap="butt">' +
  '<path d="M 605 164 A 360 360 0 0 1 605 860"/>' +
  '<path d="M 419 860 A 360 360 0 0 1 419 164"/>' +
  "</g>" +
  '<g fill="#4f46e5">' +
  '<polygon points="561,872 597,831 613,889"/>' +
  '<polygon points="463,152 427,193 411,135"/>' +
  "</g>" +
  '<g class="m" fill="none" stroke-width="66" stroke-linecap="round" stroke-linejoin="round">' +
  '<polyline points="359,359 424,482 512,359 600,482 665,359"/>' +
  '<polyline points="359,665 424,542 512,665 600,542 665,665"/>' +
  "</g>" +
  "</svg>"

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
