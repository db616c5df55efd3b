// One panel of an item page: the section of a type, listing what is linked
// to the host. Its rows' link actions and its add button come with host mode.
import type { HostRef } from "../sections/sectionProps"
import { SectionView } from "../sections/SectionView"

export function HostPanel({ type, host, order }: { type: string; host: HostRef; order?: number }) {
  return <SectionView type={type} host={host} order={order} />
}
