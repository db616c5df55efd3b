import Box from "@mui/material/Box"
import { createContext, useContext, useLayoutEffect, useRef, useState, type ReactNode } from "react"
import useMediaQuery from "@mui/material/useMediaQuery"
import { BOTTOM_BAR_HEIGHT, PHONE_QUERY } from "../../shell/layoutSizes"

export const SCROLL_BOX_MAX = 480
export const SCROLL_BOX_MIN_FILL = 320

const FillWindow = createContext(false)

/** On a section page the list runs down to the bottom of the window. */
export function ScrollFillScope({ children }: { children?: ReactNode }) {
  return <FillWindow.Provider value={true}>{children}</FillWindow.Provider>
}

/** Height of a filling box whose top is at `top`. */
export function fillHeight(windowHeight: number, top: number, bottomBar: number): number {
  return Math.max(SCROLL_BOX_MIN_FILL, Math.floor(windowHeight - top - bottomBar - 8))
}

function useFillHeight(enabled: boolean, bottomBar: number) {
  const ref = useRef<HTMLDivElement>(null)
  const [height, setHeight] = useState<number | null>(null)
  useLayoutEffect(() => {
    const el = ref.current
    if (!enabled || !el) return
    const measure = () => {
      const top = el.getBoundingClientRect().top + window.scrollY
      setHeight(fillHeight(window.innerHeight, top, bottomBar))
    }
    measure()
    window.addEventListener("resize", measure)
    const ro = typeof ResizeObserver !== "undefined" && el.parentElement ? new ResizeObserver(measure) : null
    if (ro && el.parentElement) ro.observe(el.parentElement)
    return () => {
      window.removeEventListener("resize", measure)
      ro?.disconnect()
    }
  }, [enabled, bottomBar])
  return { ref, height }
}

/** The scrolling box around every list. */
export function SectionScrollBox({ children }: { children?: ReactNode }) {
  const fill = useContext(FillWindow)
  const phone = useMediaQuery(PHONE_QUERY, { noSsr: true })
  const { ref, height } = useFillHeight(fill, phone ? BOTTOM_BAR_HEIGHT : 0)
  return (
    <Box
      ref={ref}
      data-scroll-box
      sx={{
        overflowY: "auto",
        overscrollBehavior: "contain",
        ...(fill && height !== null ? { height } : { maxHeight: SCROLL_BOX_MAX }),
      }}
    >
      {children}
    </Box>
  )
}
