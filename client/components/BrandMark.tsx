import Box from "@mui/material/Box"
import { useTheme, type SxProps, type Theme } from "@mui/material/styles"
import { ARROW_ARCS, MARK_ARROWHEADS, MARK_STROKE, MARK_VIEW_BOX, MONOGRAM } from "./brandDrawing"
import { sxList } from "./sxList"

export interface BrandMarkProps {
  size?: number
  sx?: SxProps<Theme>
}

/** The still brand mark of the headers: arrows in the accent, monogram in the text colour. */
export function BrandMark({ size = 30, sx }: BrandMarkProps) {
  const theme = useTheme()
  const accent = theme.palette.primary.main
  return (
    <Box
      component="svg"
      viewBox={MARK_VIEW_BOX}
      aria-hidden="true"
      sx={[
        { display: "inline-block", width: size, height: size, flexShrink: 0, verticalAlign: "middle" },
        ...sxList(sx),
      ]}
    >
      <g fill="none" stroke={accent} strokeWidth={MARK_STROKE} strokeLinecap="butt">
        {ARROW_ARCS.map((d) => (
          <path key={d} d={d} />
        ))}
      </g>
      <g fill={accent}>
        {MARK_ARROWHEADS.map((p) => (
          <polygon key={p} points={p} />
        ))}
      </g>
      <g
        fill="none"
        stroke={theme.palette.text.primary}
        strokeWidth={MARK_STROKE}
        strokeLinecap="round"
        strokeLinejoin="round"
      >
        {MONOGRAM.map((p) => (
          <polyline key={p} points={p} />
        ))}
      </g>
    </Box>
  )
}
