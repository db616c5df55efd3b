// Note bodies shown as HTML outside the editor (whose schema does this work
// itself) come from the database, where any client may have written anything:
// only the elements and attributes of the note schema pass, links only with
// allowed schemes, pictures never inline as data, deep nesting flattened.
import DOMPurify from "dompurify"
import { flattenDeepTags, isAllowedUri, isDataUri } from "./safeMarkup"

const ALLOWED_TAGS = [
  "p",
  "h1",
  "h2",
  "h3",
  "h4",
  "h5",
  "h6",
  "blockquote",
  "ul",
  "ol",
  "li",
  "pre",
  "code",
  "hr",
  "img",
  "a",
  "br",
  "strong",
  "b",
  "em",
  "i",
  "s",
  "strike",
  "del",
]
const ALLOWED_ATTR = [
  "href",
  "target",
  "rel",
  "src",
  "alt",
  "title",
  "class",
  "start",
  "data-file",
  "data-variant",
  "data-item",
  "data-label",
]

let purifier: ReturnType<typeof DOMPurify> | null = null

function getPurifier(): ReturnType<typeof DOMPurify> {
  if (purifier) return purifier
  const p = DOMPurify(window)
  p.addHook("afterSanitizeAttributes", (node) => {
    if (!(node instanceof Element)) return
    if (node.hasAttribute("src") && isDataUri(node.getAttribute("src") ?? "")) node.removeAttribute("src")
    if (node.hasAttribute("href") && !isAllowedUri(node.getAttribute("href") ?? "")) node.removeAttribute("href")
    if (node.hasAttribute("class") && !/^language-[\w+#.-]{1,40}$/.test(node.getAttribute("class") ?? "")) {
      node.removeAttribute("class")
    }
  })
  purifier = p
  return p
}

const CONFIG = {
  ALLOWED_TAGS,
  ALLOWED_ATTR,
  ALLOW_DATA_ATTR: false,
  ALLOWED_URI_REGEXP: /^(?:(?:https?|ftps?|mailto|tel|callto|sms|cid|xmpp):|[^a-z]|[a-z0-9+.-]+(?:[^a-z0-9+.\-:]|$))/i,
}

/** The body as safe HTML in the note schema's vocabulary. */
export function sanitizeNoteHtml(html: string): string {
  return getPurifier().sanitize(flattenDeepTags(html), CONFIG)
}
