import { memo, Suspense } from "react"
import { sectionType } from "../registry"
import { SectionPanel } from "./SectionPanel"
import type { SectionProps } from "./sectionProps"

/**
 * The section component of a type; nothing for a type that has no section.
 * Memoised: a page that draws again for its own reasons leaves the cards be.
 */
export const SectionView = memo(function SectionView({ type, ...props }: SectionProps & { type: string }) {
  const d = sectionType(type)
  if (!d) return null
  // Tags take only the first inputs: no picking, sharing or selecting.
  const { home, filter, host, order } = props
  const inputs = d.section.controls === "tags" ? { home, filter, host, order } : props
  if (d.Panel) {
    return (
      <Suspense fallback={null}>
        <d.Panel {...inputs} />
      </Suspense>
    )
  }
  return <SectionPanel type={type} {...inputs} />
})
