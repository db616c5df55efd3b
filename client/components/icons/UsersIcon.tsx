import SvgIcon, { type SvgIconProps } from "@mui/material/SvgIcon"
import { ARROW_ARCS, MARK_ARROWHEADS, MARK_STROKE, MARK_VIEW_BOX } from "../brandDrawing"

/** Users: the brand mark's turning arrows around a person. */
export function UsersIcon(props: SvgIconProps) {
  return (
    <SvgIcon {...props} viewBox={MARK_VIEW_BOX}>
      <g fill="none" stroke="currentColor" strokeWidth={MARK_STROKE} strokeLinecap="butt">
        {ARROW_ARCS.map((d) => (
          <path key={d} d={d} />
        ))}
      </g>
      <g fill="currentColor">
        {MARK_ARROWHEADS.map((p) => (
          <polygon key={p} points={p} />
        ))}
      </g>
      <g fill="none" stroke="currentColor" strokeWidth={MARK_STROKE} strokeLinecap="round">
        <circle cx="512" cy="420" r="78" />
        <path d="M 362 680 C 362 590 432 548 512 548 C 592 548 662 590 662 680" />
      </g>
    </SvgIcon>
  )
}
