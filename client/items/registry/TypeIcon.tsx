import type { SvgIconProps } from "@mui/material/SvgIcon"
import { typeIcon } from "./registry"

/** A type's outline icon; nothing for codes the client does not know. */
export function TypeIcon({ type, ...props }: { type: string | null | undefined } & SvgIconProps) {
  const Icon = typeIcon(type)
  return Icon ? <Icon {...props} /> : null
}
