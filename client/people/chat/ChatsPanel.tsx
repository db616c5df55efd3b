// The chats section: the shared panel, each chat row ending with what kind
// of chat it is and how many messages wait unread.
import Box from "@mui/material/Box"
import Chip from "@mui/material/Chip"
import Typography from "@mui/material/Typography"
import { useQuery, useQueryClient } from "@tanstack/react-query"
import { useEffect, useMemo } from "react"
import { chatsQuery, followUnreadBadge, type ChatSummary } from "../../comments/chatData"
import type { TreeNode } from "../../data/trees"
import { useI18n } from "../../i18n"
import type { HostRowParts } from "../../items/sections/ItemTree"
import { SectionPanel } from "../../items/sections/SectionPanel"
import type { SectionProps } from "../../items/sections/sectionProps"

function caption(c: ChatSummary): { key: string; warn: boolean } {
  if (c.kind === "group") return { key: "sec.chats.group", warn: false }
  return c.other_accepted ? { key: "sec.chats.direct", warn: false } : { key: "pg.chat.pending", warn: true }
}

function ChatRowEnd({ summary, picking }: { summary: ChatSummary | undefined; picking: boolean }) {
  const { t } = useI18n()
  if (!summary) return null
  const c = caption(summary)
  return (
    <Box sx={{ display: "flex", alignItems: "center", gap: 0.75, flexShrink: 0, pl: 0.5 }}>
      <Typography variant="caption" color={c.warn ? "warning.main" : "text.secondary"} data-chat-kind>
        {t(c.key)}
      </Typography>
      {!picking && summary.unread > 0 && (
        <Chip
          size="small"
          color="primary"
          label={summary.unread}
          data-unread={summary.unread}
          sx={{ height: 20, minWidth: 22, "& .MuiChip-label": { px: 0.75 } }}
        />
      )}
    </Box>
  )
}

export default function ChatsPanel(props: SectionProps) {
  const client = useQueryClient()
  const chats = useQuery(chatsQuery())
  useEffect(() => followUnreadBadge(client), [client])
  const picking = !!props.pick
  const byId = chats.data
  const end = useMemo<HostRowParts>(
    () => ({
      end: (node: TreeNode) =>
        node.type === "chat" ? <ChatRowEnd summary={byId?.get(node.id)} picking={picking} /> : null,
    }),
    [byId, picking],
  )
  // On an item page the rows end with the link's own buttons instead.
  return <SectionPanel type="chat" {...props} hostRow={props.host ? props.hostRow : end} />
}
