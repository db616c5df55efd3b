import type { SvgIconProps } from "@mui/material/SvgIcon"
import { lazy, Suspense } from "react"
import { typeIcon } from "./registry"

// Chosen icons of projects and spaces load on first use; the type's icon stands in meanwhile.
const ChosenIcon = lazy(() => import("../project/ChosenIcon"))

/** A type's outline icon, or the icon chosen for the item; nothing for codes the client does not know. */
export function TypeIcon({
  type,
  chosen,
  ...props
}: { type: string | null | undefined; chosen?: string | null } & SvgIconProps) {
  const Icon = typeIcon(type)
  if (!Icon) return null
  if (!chosen) return <Icon {...props} />
  return (
    <Suspense fallback={<Icon {...props} />}>
      <ChosenIcon name={chosen} fallback={Icon} {...props} />
    </Suspense>
  )
}
