// Everything linked to the item, one panel per section, below its editor.
import Box from "@mui/material/Box"
import { MarkerSetsProvider } from "../sections/ChangeMarkers"
import { EmptyStrip } from "../sections/EmptyStrip"
import { EmptyStripHost } from "../sections/EmptyStripHost"
import type { HostRef } from "../sections/sectionProps"
import { ShowAllScope } from "../sections/ShowAllScope"
import { HostPanel } from "../links/HostPanel"
import { ItemTagsPanel } from "../tags/ItemTagsPanel"
import type { MentionRow } from "./itemReads"
import { MentionsPanel } from "./MentionsPanel"
import { panelOrder } from "./pageRules"

export interface ItemPanelsProps {
  host: HostRef
  showHidden: boolean
  mentions: readonly MentionRow[]
}

export function ItemPanels({ host, showHidden, mentions }: ItemPanelsProps) {
  return (
    <ShowAllScope on={showHidden}>
      <MarkerSetsProvider>
        <EmptyStripHost>
          <Box data-testid="item-panels" sx={{ display: "flex", flexDirection: "column", gap: 1.5 }}>
            {panelOrder().map((type, i) => {
              // A tag's page lists what carries it: a tag carries no tags and has no chats.
              if (host.type === "tag" && (type === "tag" || type === "chat")) return null
              // Tags show as chips with their own add field.
              if (type === "tag") return <ItemTagsPanel key={type} host={host.id} />
              return <HostPanel key={type} type={type} host={host} order={i} />
            })}
            {mentions.length > 0 && <MentionsPanel rows={mentions} />}
          </Box>
          <EmptyStrip />
        </EmptyStripHost>
      </MarkerSetsProvider>
    </ShowAllScope>
  )
}
