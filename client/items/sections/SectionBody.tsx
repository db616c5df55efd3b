// The part of a section card below its controls: a spinner while the first
// read runs, then the pending offers, and the empty text or the trees (the
// host's own ancestors above a rule, then the rest).
import Box from "@mui/material/Box"
import Divider from "@mui/material/Divider"
import Typography from "@mui/material/Typography"
import type { ReactNode } from "react"
import { BrandSpinner } from "../../components/BrandSpinner"
import { SectionScrollBox } from "./SectionScrollBox"

export interface SectionBodyProps<N> {
  waiting: boolean
  /** The pending offers list, when the card shows one. */
  pending?: ReactNode
  /** Shown instead of the trees when there is nothing to list. */
  emptyText: string | null
  up: N[]
  shown: N[]
  tree: (nodes: N[]) => ReactNode
  /** Drawn after the list, once the first read has answered. */
  after?: ReactNode
}

export function SectionBody<N>({ waiting, pending, emptyText, up, shown, tree, after }: SectionBodyProps<N>) {
  if (waiting)
    return (
      <Box sx={{ display: "flex", justifyContent: "center", py: 2 }}>
        <BrandSpinner size={22} />
      </Box>
    )
  return (
    <>
      {pending}
      {emptyText !== null ? (
        <Typography variant="body2" color="text.secondary" sx={{ px: 1, py: 1.5 }} data-empty-text>
          {emptyText}
        </Typography>
      ) : (
        <SectionScrollBox>
          {up.length > 0 && (
            <>
              {tree(up)}
              <Divider sx={{ borderBottomWidth: 2 }} />
            </>
          )}
          {tree(shown)}
        </SectionScrollBox>
      )}
      {after}
    </>
  )
}
