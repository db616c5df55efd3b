// What a stored note body may hold, checked without a sanitiser library: the
// allowed link addresses, and nesting flattened below a depth the editor's
// parser handles without deep recursion.

const ALLOWED_SCHEMES = new Set(["http", "https", "ftp", "ftps", "mailto", "tel", "callto", "sms", "cid", "xmpp"])

// Characters a browser ignores inside a scheme ("java\tscript:").
// eslint-disable-next-line no-control-regex -- control characters are what it finds
const URI_IGNORED = /[\u0000-\u0020\u00a0\u1680\u180e\u2000-\u2029\u205f\u3000]/g

/** A scheme from the allowed list, or no scheme at all. */
export function isAllowedUri(uri: string): boolean {
  const compact = uri.replace(URI_IGNORED, "")
  const m = /^([a-z][a-z0-9+.-]*):/i.exec(compact)
  return !m || ALLOWED_SCHEMES.has(m[1].toLowerCase())
}

export function isDataUri(uri: string): boolean {
  return /^data:/i.test(uri.replace(URI_IGNORED, ""))
}

/** Deeper elements are unwrapped: their content stays, one level up. */
export const MAX_DEPTH = 48

const VOID = new Set([
  "area",
  "base",
  "br",
  "col",
  "embed",
  "hr",
  "img",
  "input",
  "link",
  "meta",
  "source",
  "track",
  "wbr",
])
const TAG = /<(\/?)([a-zA-Z][\w:-]*)((?:[^>"']|"[^"]*"|'[^']*')*)>/g

/**
 * Drops the tags of elements nested deeper than MAX_DEPTH, keeping their
 * content. Done on the text, before any parser builds the deep tree: building,
 * sanitising and dropping a tree 10,000 levels deep is slow or overflows the
 * stack in some engines.
 */
export function flattenDeepTags(html: string): string {
  let opens = 0
  for (let i = html.indexOf("<"); i >= 0 && opens <= MAX_DEPTH; i = html.indexOf("<", i + 1)) opens++
  if (opens <= MAX_DEPTH) return html
  const stack: { name: string; kept: boolean }[] = []
  let depth = 0
  return html.replace(TAG, (tag, close: string, rawName: string) => {
    const name = rawName.toLowerCase()
    if (close) {
      for (let i = stack.length - 1; i >= 0; i--) {
        if (stack[i].name !== name) continue
        const kept = stack[i].kept
        for (const dropped of stack.splice(i)) if (dropped.kept) depth--
        return kept ? tag : ""
      }
      return tag
    }
    if (VOID.has(name) || tag.endsWith("/>")) return tag
    const kept = depth < MAX_DEPTH
    stack.push({ name, kept })
    if (kept) depth++
    return kept ? tag : ""
  })
}
