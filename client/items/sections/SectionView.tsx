import { sectionType } from "../registry"
import { SectionPanel } from "./SectionPanel"
import type { SectionProps } from "./sectionProps"

/** The section component of a type; nothing for a type that has no section. */
export function SectionView({ type, ...props }: SectionProps & { type: string }) {
  const d = sectionType(type)
  if (!d) return null
  // Tags take only the first inputs: no picking, sharing or selecting.
  const { home, filter, host, order } = props
  const inputs = d.section.controls === "tags" ? { home, filter, host, order } : props
  return <SectionPanel type={type} {...inputs} />
}
