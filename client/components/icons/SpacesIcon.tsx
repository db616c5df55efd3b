import SvgIcon, { type SvgIconProps } from "@mui/material/SvgIcon"

/** Spaces: two overlapping outline circles, drawn to sit with the outlined icon set. */
export function SpacesIcon(props: SvgIconProps) {
  return (
    <SvgIcon {...props} viewBox="0 0 24 24">
      <g fill="none" stroke="currentColor" strokeWidth={1.8}>
        <circle cx="9" cy="12" r="6" />
        <circle cx="15" cy="12" r="6" />
      </g>
    </SvgIcon>
  )
}
