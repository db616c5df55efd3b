import Box from "@mui/material/Box"
import { keyframes, useTheme, type SxProps, type Theme } from "@mui/material/styles"
import { ARROW_ARCS, MONOGRAM, SPINNER_ARROWHEADS, SPINNER_STROKE, SPINNER_VIEW_BOX } from "./brandDrawing"
import { sxList } from "./sxList"

const turn = keyframes`
  to { transform: rotate(360deg); }
`

export interface BrandSpinnerProps {
  /** Edge in pixels. */
  size?: number
  /** Draw the monogram; by default only where it stays legible (26 px and up). */
  mono?: boolean
  /** Arrow colour; the theme's primary colour by default. */
  color?: string
  sx?: SxProps<Theme>
}

/** The turning brand mark: the client's loading indicator. */
export function BrandSpinner({ size = 28, mono, color, sx }: BrandSpinnerProps) {
  const theme = useTheme()
  const arrows = color ?? theme.palette.primary.main
  const showMono = mono ?? size >= 26
  const layer = { position: "absolute", inset: 0, width: "100%", height: "100%", display: "block" } as const
  return (
    <Box
      component="span"
      role="progressbar"
      aria-busy="true"
      sx={[
        {
          display: "inline-block",
          position: "relative",
          width: size,
          height: size,
          flexShrink: 0,
          verticalAlign: "middle",
        },
        ...sxList(sx),
      ]}
    >
      <Box
        component="svg"
        viewBox={SPINNER_VIEW_BOX}
        aria-hidden="true"
        data-layer="arrows"
        sx={{
          ...layer,
          animation: `${turn} 1.15s linear infinite`,
          "@media (prefers-reduced-motion: reduce)": { animation: "none", opacity: 0.7 },
        }}
      >
        <g fill="none" stroke={arrows} strokeWidth={SPINNER_STROKE} strokeLinecap="butt">
          {ARROW_ARCS.map((d) => (
            <path key={d} d={d} />
          ))}
        </g>
        <g fill={arrows}>
          {SPINNER_ARROWHEADS.map((p) => (
            <polygon key={p} points={p} />
          ))}
        </g>
      </Box>
      {showMono && (
        <Box component="svg" viewBox={SPINNER_VIEW_BOX} aria-hidden="true" data-layer="mono" sx={layer}>
          <g
            fill="none"
            stroke={theme.palette.text.primary}
            strokeWidth={SPINNER_STROKE}
            strokeLinecap="round"
            strokeLinejoin="round"
          >
            {MONOGRAM.map((p) => (
              <polyline key={p} points={p} />
            ))}
          </g>
        </Box>
      )}
    </Box>
  )
}

/** Busy state inside a line of content: the spinner at 26 px with one spacing unit around it. */
export function InlineBrandSpinner({ color, sx }: Pick<BrandSpinnerProps, "color" | "sx">) {
  return (
    <Box component="span" sx={[{ display: "inline-flex", p: 1 }, ...sxList(sx)]}>
      <BrandSpinner size={26} color={color} />
    </Box>
  )
}
