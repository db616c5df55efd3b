// A chat's page: its header (name, menu, rename or acceptance) above the
// conversation. Its own chunk, loaded on first use.
import DeleteOutline from "@mui/icons-material/DeleteOutline"
import EditOutlined from "@mui/icons-material/EditOutlined"
import Box from "@mui/material/Box"
import Chip from "@mui/material/Chip"
import IconButton from "@mui/material/IconButton"
import Paper from "@mui/material/Paper"
import Tooltip from "@mui/material/Tooltip"
import Typography from "@mui/material/Typography"
import { useQuery, useQueryClient } from "@tanstack/react-query"
import { useState } from "react"
import { MessageThread } from "../../comments/MessageThread"
import { isProcedureReady } from "../../data/pendingProcedures"
import { invalidateKeys } from "../../data/queryKeys"
import { useI18n } from "../../i18n"
import type { ItemEditorProps } from "../../items/item/editorProps"
import { chatQuery } from "../../items/item/itemReads"
import { chatName } from "../../items/item/pageRules"
import { TitleDialog } from "../../items/item/TitleDialog"
import { TypeIcon } from "../../items/registry/TypeIcon"
import { MoreMenu } from "../../items/sections/MoreMenu"

// Like the page, the header asks nothing of a database without the chat read.
function chatReadable(): boolean {
  return isProcedureReady("get_chat")
}

export function ChatHeader({ id, version, title, menu, onTrash }: ItemEditorProps) {
  const { t } = useI18n()
  const chat = useQuery({ ...chatQuery(id), enabled: chatReadable() })
  const client = useQueryClient()
  const [renaming, setRenaming] = useState(false)
  const summary = chat.data
  const group = summary?.kind === "group"
  return (
    <Paper variant="outlined" data-chat-header sx={{ display: "flex", alignItems: "center", gap: 1, px: 1.5, py: 1 }}>
      <TypeIcon type="chat" color="action" />
      <Typography variant="h6" component="h1" sx={{ fontWeight: 700, flex: 1, overflowWrap: "anywhere" }}>
        {summary ? chatName(summary, t) : t("pg.untitled")}
      </Typography>
      {summary?.kind === "direct" &&
        (summary.other_accepted ? (
          <Chip
            size="small"
            variant="outlined"
            color="success"
            label={t("pg.chat.accepted")}
            data-chat-status="accepted"
          />
        ) : (
          <Chip
            size="small"
            variant="outlined"
            color="warning"
            label={t("pg.chat.pending")}
            data-chat-status="pending"
          />
        ))}
      {group && (
        <Tooltip title={t("common.edit")}>
          <IconButton aria-label={t("common.edit")} onClick={() => setRenaming(true)}>
            <EditOutlined />
          </IconButton>
        </Tooltip>
      )}
      <MoreMenu
        toggles={menu.toggles}
        actions={[
          ...menu.actions,
          { key: "trash", label: t("ed.common.trash"), icon: <DeleteOutline />, danger: true, run: onTrash },
        ]}
      />
      {renaming && (
        <TitleDialog
          id={id}
          version={version}
          title={title}
          onClose={() => {
            setRenaming(false)
            // The name shown is the chat's, read apart from the item.
            void invalidateKeys(client, "chat", id)
            void invalidateKeys(client, "chats")
          }}
          onTrash={onTrash}
        />
      )}
    </Paper>
  )
}

export default function ChatEditor(props: ItemEditorProps) {
  const chat = useQuery({ ...chatQuery(props.id), enabled: chatReadable() })
  return (
    <Box sx={{ display: "flex", flexDirection: "column", gap: 1.5, mb: 1.5 }}>
      <ChatHeader {...props} />
      <MessageThread anchor={props.id} chat showAuthors={chat.data?.kind === "group"} />
    </Box>
  )
}
