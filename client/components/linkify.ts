// Turns bare web addresses, e-mail addresses and phone numbers into links.
// Message bodies are split into runs; note bodies (HTML) get anchors inserted
// into their text nodes, never by editing the markup as a string.

export type LinkRun = { kind: "text"; text: string } | { kind: "link"; text: string; href: string }

// One pattern, three alternatives in order of precedence: address, e-mail, phone.
const URL_SRC = String.raw`(?:https?:\/\/|www\.)[^\s<]*[^\s<.,;:!?)"'\]]`
const EMAIL_SRC = String.raw`[A-Za-z0-9._%+-]+@[A-Za-z0-9.-]+\.[A-Za-z]{2,}`
const PHONE_SRC = String.raw`\+?\d[\d\-\s()]{6,}\d`
const COMBINED_SRC = `(${URL_SRC})|(${EMAIL_SRC})|(${PHONE_SRC})`

function phoneTarget(match: string): string | null {
  const digits = match.replace(/\D/g, "").length
  const ok = digits >= 10 || (match.startsWith("+") && digits >= 8)
  return ok ? "tel:" + match.replace(/[^\d+]/g, "") : null
}

export function linkifyText(text: string): LinkRun[] {
  const runs: LinkRun[] = []
  if (!text) return runs
  const re = new RegExp(COMBINED_SRC, "g")
  let plainStart = 0
  let m: RegExpExecArray | null
  while ((m = re.exec(text)) !== null) {
    const matched = m[0]
    let href: string | null
    if (m[1] !== undefined) href = matched.startsWith("http") ? matched : "https://" + matched
    else if (m[2] !== undefined) href = "mailto:" + matched
    else href = phoneTarget(matched)
    // A rejected phone number stays part of the surrounding plain text.
    if (href === null) continue
    if (m.index > plainStart) runs.push({ kind: "text", text: text.slice(plainStart, m.index) })
    runs.push({ kind: "link", text: matched, href })
    plainStart = m.index + matched.length
  }
  if (plainStart < text.length) runs.push({ kind: "text", text: text.slice(plainStart) })
  return runs
}

const HTML_TRIGGER = /https?:\/\/|www\.|@|\d{7}/

function insideAnchor(node: Node): boolean {
  for (let p = node.parentNode; p; p = p.parentNode) {
    if (p.nodeType === 1 && (p as Element).localName === "a") return true
  }
  return false
}

export function linkifyHtml(html: string): string {
  if (!html || !HTML_TRIGGER.test(html)) return html
  const doc = new DOMParser().parseFromString(html, "text/html")
  linkifyTree(doc.body)
  return doc.body.innerHTML
}

/** The same, in place on a tree that is already parsed. */
export function linkifyTree(root: Element): void {
  if (!HTML_TRIGGER.test(root.textContent ?? "")) return
  const doc = root.ownerDocument
  const walker = doc.createTreeWalker(root, NodeFilter.SHOW_TEXT)
  const textNodes: Text[] = []
  for (let n = walker.nextNode(); n; n = walker.nextNode()) textNodes.push(n as Text)
  for (const node of textNodes) {
    if (insideAnchor(node)) continue
    const runs = linkifyText(node.data)
    if (runs.length === 0 || (runs.length === 1 && runs[0].kind === "text")) continue
    const frag = doc.createDocumentFragment()
    for (const run of runs) {
      if (run.kind === "text") {
        frag.appendChild(doc.createTextNode(run.text))
        continue
      }
      const a = doc.createElement("a")
      a.setAttribute("href", run.href)
      if (run.href.startsWith("http")) {
        a.setAttribute("target", "_blank")
        a.setAttribute("rel", "noopener noreferrer")
      }
      a.textContent = run.text
      frag.appendChild(a)
    }
    node.parentNode?.replaceChild(frag, node)
  }
}
