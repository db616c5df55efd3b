import { SECTION_COMPONENTS, type SectionProps } from "./panels"

/** The section component of a type; nothing for a type that has no section. */
export function SectionView({ type, ...props }: SectionProps & { type: string }) {
  if (!Object.prototype.hasOwnProperty.call(SECTION_COMPONENTS, type)) return null
  const Panel = SECTION_COMPONENTS[type as keyof typeof SECTION_COMPONENTS]
  return <Panel {...props} />
}
