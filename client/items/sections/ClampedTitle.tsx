// A row title of at most two lines: whether it is cut off is measured once
// per width and text, and measured again when the list's width changes.
import Tooltip from "@mui/material/Tooltip"
import { createContext, useContext, useLayoutEffect, useRef, useState, type RefObject } from "react"
import { useI18n } from "../../i18n"
import { titleClampCache } from "./clampCache"

/** Width of the list the titles stand in; the list provides it. */
export const ListWidth = createContext(0)

/** The element's width after it changed; 0 until then, since the titles measured themselves at the first one. */
export function useWidthChanges(ref: RefObject<HTMLElement | null>): number {
  const [width, setWidth] = useState(0)
  useLayoutEffect(() => {
    const el = ref.current
    if (!el || typeof ResizeObserver === "undefined") return
    let last = Math.round(el.getBoundingClientRect().width)
    const ro = new ResizeObserver(([entry]) => {
      if (!entry) return
      const w = Math.round(entry.contentRect.width)
      if (w === last) return
      last = w
      setWidth(w)
    })
    ro.observe(el)
    return () => ro.disconnect()
  }, [ref])
  return width
}

/** A title of at most two lines; "..." shows the rest, and hovering shows it whole. */
export function ClampedTitle({ text, dim }: { text: string; dim?: boolean }) {
  const { t } = useI18n()
  const ref = useRef<HTMLSpanElement>(null)
  const width = useContext(ListWidth)
  const [clamped, setClamped] = useState(false)
  const [full, setFull] = useState(false)
  useLayoutEffect(() => {
    const el = ref.current
    if (!el || full) return
    const w = el.clientWidth
    let c = titleClampCache.get(w, text)
    if (c === undefined) {
      c = el.scrollHeight > el.clientHeight + 1
      titleClampCache.set(w, text, c)
    }
    setClamped(c)
  }, [text, width, full])
  const body = (
    <span
      ref={ref}
      className="kv-title"
      data-title
      data-full={full ? "" : undefined}
      data-untitled={dim ? "" : undefined}
    >
      {text}
    </span>
  )
  return (
    <span className="kv-titlebox">
      {clamped && !full ? (
        <Tooltip title={text} enterDelay={400} enterNextDelay={400}>
          {body}
        </Tooltip>
      ) : (
        body
      )}
      {clamped && (
        <button
          type="button"
          className="kv-more"
          aria-label={t("ui.tree.fullTitle")}
          aria-expanded={full}
          onClick={(e) => {
            e.stopPropagation()
            setFull((v) => !v)
          }}
        >
          ...
        </button>
      )}
    </span>
  )
}
