// A mail's HTML made safe to show: sanitised to plain HTML (no SVG or MathML,
// no scripts or handlers), links keeping their target, and remote images
// held back until the reader allows them.
import DOMPurify from "dompurify"

export interface PreparedBody {
  html: string
  /** Images (or styles) that would load from elsewhere and were held back. */
  blocked: number
}

const REMOTE_URL = /url\s*\(/i

function isRemote(src: string): boolean {
  return !/^(data:|cid:)/i.test(src.trim())
}

export function prepareMailBody(body: string, allowRemote: boolean): PreparedBody {
  const fragment = DOMPurify.sanitize(body, {
    USE_PROFILES: { html: true },
    ADD_ATTR: ["target"],
    FORBID_TAGS: ["style", "link", "meta", "base", "form"],
    RETURN_DOM_FRAGMENT: true,
  })
  // Without a DOM to parse into there is nothing safe to show.
  if (!fragment) return { html: "", blocked: 0 }
  let blocked = 0
  if (!allowRemote) {
    for (const img of Array.from(fragment.querySelectorAll("img"))) {
      const src = img.getAttribute("src") ?? ""
      const srcset = img.getAttribute("srcset")
      if ((src && isRemote(src)) || srcset) {
        img.removeAttribute("src")
        img.removeAttribute("srcset")
        blocked++
      }
    }
    for (const el of Array.from(fragment.querySelectorAll("[style]"))) {
      if (REMOTE_URL.test(el.getAttribute("style") ?? "")) {
        el.removeAttribute("style")
        blocked++
      }
    }
    for (const el of Array.from(fragment.querySelectorAll("[background]"))) {
      el.removeAttribute("background")
      blocked++
    }
  }
  for (const a of Array.from(fragment.querySelectorAll("a[target]"))) a.setAttribute("rel", "noopener noreferrer")
  const holder = document.createElement("div")
  holder.appendChild(fragment)
  return { html: holder.innerHTML, blocked }
}

/**
 * The document of the frame the body is shown in. Its policy allows no
 * script at all and images only as the reader chose; links open outside.
 */
export function frameDocument(html: string, allowRemote: boolean, linkColor: string, textColor: string): string {
  const img = allowRemote ? "data: cid: https: http:" : "data:"
  return (
    `<!doctype html><html><head><meta charset="utf-8">` +
    `<meta http-equiv="Content-Security-Policy" content="default-src 'none'; img-src ${img}; style-src 'unsafe-inline'; font-src data:">` +
    `<base target="_blank"><style>` +
    `html,body{margin:0;padding:0;font-family:system-ui,sans-serif;font-size:14px;color:${textColor};` +
    `overflow-wrap:anywhere;word-break:break-word}img{max-width:100%;height:auto}a{color:${linkColor}}` +
    `</style></head><body>${html}</body></html>`
  )
}

/** "Name <address>" when the sender has a name, else the address. */
export function senderLine(address: string | null, name: string | null): string {
  const a = address ?? ""
  return name ? `${name} <${a}>` : a
}

export function addressList(value: unknown): string {
  return Array.isArray(value) ? value.filter((v): v is string => typeof v === "string").join(", ") : ""
}
