import Box from "@mui/material/Box"
import { useHeader, type Crumb } from "./HeaderProvider"

/** A page whose content is not built yet: it sets its breadcrumbs and shows nothing. */
export function EmptyPage({ page, crumbs }: { page: string; crumbs: Crumb[] }) {
  const signature = JSON.stringify(crumbs)
  useHeader(() => ({ crumbs }), [signature])
  return <Box data-page={page} />
}
