// Keeping the caret visible above the on-screen keyboard. The geometry is
// plain functions; the keyboard's state lives here too because
// `centreInView` is called from editors everywhere, in and out of the mobile
// app (outside it the keyboard simply counts as closed).

/** Space kept between the caret and the keyboard's top or the bar's bottom. */
export const CARET_MARGIN = 54
export const KB_HEIGHT_KEY = "kb.height"
/** The share of the window a keyboard of unknown height is assumed to cover. */
const UNKNOWN_KEYBOARD_SHARE = 0.42
const CENTRE_FRESH_MS = 2000
const CENTRE_AGAIN_MS = 500

export interface KeyboardState {
  open: boolean
  animating: boolean
}

export const keyboard: KeyboardState = { open: false, animating: false }

let lastCentre: { el: Element; at: number } | null = null

const TEXT_INPUT_TYPES = new Set(["text", "search", "email", "url", "tel", "password", "number"])

export function isEditable(el: Element | null): el is HTMLElement {
  if (!el) return false
  if (el instanceof HTMLInputElement) {
    const type = el.getAttribute("type")
    return type === null || TEXT_INPUT_TYPES.has(type.toLowerCase())
  }
  if (el instanceof HTMLTextAreaElement) return true
  return el instanceof HTMLElement && el.isContentEditable === true
}

/** The last keyboard height, in pixels; 0 when never measured or unreadable. */
export function storedKeyboardHeight(): number {
  try {
    const n = Number(localStorage.getItem(KB_HEIGHT_KEY) ?? "0")
    return Number.isFinite(n) && n > 0 ? n : 0
  } catch {
    return 0
  }
}

/** Remembers a height the keyboard reported, so the next opening is predicted. */
export function recordKeyboardHeight(height: unknown): void {
  if (typeof height !== "number" || !Number.isFinite(height) || height < 0) return
  try {
    localStorage.setItem(KB_HEIGHT_KEY, String(Math.round(height)))
  } catch {
    // storage full or refused: the 42% guess serves
  }
}

export interface ViewMetrics {
  keyboardOpen: boolean
  windowHeight: number
  /** The visual viewport's height and top offset, when the platform has one. */
  viewportHeight?: number
  viewportTop?: number
  /** The last known keyboard height, 0 when none. */
  keyboardHeight: number
}

/** Where the visible part of the page ends: above the open keyboard, or above where it will be. */
export function visibleBottom(m: ViewMetrics): number {
  if (m.keyboardOpen) {
    if (m.viewportHeight === undefined) return m.windowHeight
    return Math.min(m.windowHeight, m.viewportHeight + (m.viewportTop ?? 0))
  }
  if (m.keyboardHeight > 0) return m.windowHeight - m.keyboardHeight
  return m.windowHeight - m.windowHeight * UNKNOWN_KEYBOARD_SHARE
}

/**
 * How far to scroll the page so the caret box sits between the bar and the
 * visible bottom with the margin: positive down, negative up, 0 to stay.
 * A caret lower than the visible area moves up, but never so far that its
 * top would go under the bar; a caret hidden under the bar comes down.
 */
export function revealDistance(caret: { top: number; bottom: number }, bottom: number, barBottom: number): number {
  const d = Math.min(caret.bottom - (bottom - CARET_MARGIN), Math.max(0, caret.top - (barBottom + CARET_MARGIN)))
  if (d > 0) return d
  if (caret.bottom <= barBottom + 4) return caret.top - (barBottom + CARET_MARGIN)
  return 0
}

function caretRect(doc: Document): DOMRect | null {
  try {
    const sel = doc.getSelection()
    if (sel && sel.rangeCount > 0) {
      const r = sel.getRangeAt(0).getBoundingClientRect()
      if (r.width > 0 || r.height > 0) return r
    }
  } catch {
    // no selection to measure
  }
  const el = doc.activeElement
  if (!el || el === doc.body || el === doc.documentElement) return null
  return el.getBoundingClientRect()
}

function barBottom(doc: Document): number {
  const bar = doc.querySelector(".MuiAppBar-root")
  return bar ? Math.max(0, bar.getBoundingClientRect().bottom) : 0
}

function metrics(win: Window): ViewMetrics {
  const vv = win.visualViewport
  return {
    keyboardOpen: keyboard.open,
    windowHeight: win.innerHeight,
    viewportHeight: vv?.height,
    viewportTop: vv?.offsetTop,
    keyboardHeight: storedKeyboardHeight(),
  }
}

/** Scrolls the page once so the focused editable element's caret is in view. */
export function revealCaret(smooth: boolean, win: Window = window): void {
  const doc = win.document
  if (!isEditable(doc.activeElement)) return
  const rect = caretRect(doc)
  if (!rect) return
  const d = revealDistance(rect, visibleBottom(metrics(win)), barBottom(doc))
  if (d !== 0) win.scrollBy({ top: d, behavior: smooth ? "smooth" : "auto" })
}

let pendingFrame: number | null = null

/** Reveals on the next frame; a newer request replaces an older one; nothing while the keyboard moves. */
export function scheduleReveal(smooth: boolean): void {
  if (keyboard.animating) return
  if (pendingFrame !== null) cancelAnimationFrame(pendingFrame)
  pendingFrame = requestAnimationFrame(() => {
    pendingFrame = null
    if (!keyboard.animating) revealCaret(smooth)
  })
}

function centre(el: Element): void {
  if (el.isConnected) el.scrollIntoView({ block: "center" })
}

/**
 * Brings an element to the middle of the view, e.g. a row that just took the
 * caret. The keyboard may still be opening; when it finishes within 2 s it
 * centres the element again (see keyboardShown).
 */
export function centreInView(el: Element): void {
  lastCentre = { el, at: Date.now() }
  requestAnimationFrame(() => requestAnimationFrame(() => centre(el)))
  if (!keyboard.open) window.setTimeout(() => centre(el), CENTRE_AGAIN_MS)
}

// The keyboard's events, as the mobile wrapper reports them.

export function keyboardWillShow(height?: number): void {
  keyboard.animating = true
  recordKeyboardHeight(height)
}

export function keyboardDidShow(height?: number): void {
  keyboard.animating = false
  keyboard.open = true
  recordKeyboardHeight(height)
  const recent = lastCentre
  if (recent && Date.now() - recent.at < CENTRE_FRESH_MS && recent.el.isConnected) {
    requestAnimationFrame(() => centre(recent.el))
  } else {
    scheduleReveal(true)
  }
}

export function keyboardWillHide(): void {
  keyboard.animating = true
}

export function keyboardDidHide(): void {
  keyboard.animating = false
  keyboard.open = false
}
