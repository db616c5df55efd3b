// One panel of an item page: the section of a type, listing what is linked
// to the host. Its rows' link actions and its add button come with host mode.
import type { SectionType } from "../../data/itemTypes"
import { SECTION_COMPONENTS } from "../sections/panels"
import type { HostRef } from "../sections/SectionPanel"

export function HostPanel({ type, host, order }: { type: SectionType; host: HostRef; order?: number }) {
  const Panel = SECTION_COMPONENTS[type]
  return <Panel host={host} order={order} />
}
