// The parts of an `sx` value as a list, so a component can put its own
// styles first and the caller's after them.
import type { SxProps, Theme } from "@mui/material/styles"

export type SxPart = Extract<SxProps<Theme>, ReadonlyArray<unknown>>[number]

export function sxList(sx: SxProps<Theme> | undefined): readonly SxPart[] {
  if (sx === undefined) return []
  // Array.isArray forgets the element type of a read-only array.
  return Array.isArray(sx) ? (sx as readonly SxPart[]) : [sx as SxPart]
}
