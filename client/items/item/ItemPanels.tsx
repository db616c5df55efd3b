// Everything linked to the item, one panel per section, below its editor.
import Box from "@mui/material/Box"
import { Fragment, lazy, Suspense } from "react"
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

// The comment thread and its live channel load with the first item page that shows one.
const CommentThread = lazy(() => import("../../comments/MessageThread"))

const AssigneesPanel = lazy(() => import("../../people/task/AssigneesPanel"))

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
              // A task's assignees follow its tasks panel.
              if (type === "task" && host.type === "task") {
                return (
                  <Fragment key={type}>
                    <HostPanel type={type} host={host} order={i} />
                    <Suspense fallback={null}>
                      <AssigneesPanel task={host.id} order={i} />
                    </Suspense>
                  </Fragment>
                )
              }
              return <HostPanel key={type} type={type} host={host} order={i} />
            })}
            {mentions.length > 0 && <MentionsPanel rows={mentions} />}
            {host.type !== "chat" && (
              <Suspense fallback={null}>
                <CommentThread anchor={host.id} order={panelOrder().length} />
              </Suspense>
            )}
          </Box>
          <EmptyStrip />
        </EmptyStripHost>
      </MarkerSetsProvider>
    </ShowAllScope>
  )
}
