// One message: a box with a caption line in comments, a bubble in a chat.
import DeleteOutlined from "@mui/icons-material/DeleteOutlined"
import Box from "@mui/material/Box"
import Chip from "@mui/material/Chip"
import IconButton from "@mui/material/IconButton"
import Tooltip from "@mui/material/Tooltip"
import Typography from "@mui/material/Typography"
import { alpha, useTheme } from "@mui/material/styles"
import { grey } from "@mui/material/colors"
import { memo, useMemo } from "react"
import { useNavigate } from "react-router"
import { useI18n } from "../i18n"
import { useFormats, type Formats } from "../i18n/useFormats"
import { TypeIcon } from "../items/registry/TypeIcon"
import { MessageBody } from "./MessageBody"
import type { Message } from "./threadData"

/** What every message of a list draws with, made once for the list. */
export interface MessageLook {
  t: (key: string, vars?: Record<string, unknown>) => string
  formats: Formats
  dark: boolean
  radius: string
  open: (id: string) => void
}

export function useMessageLook(): MessageLook {
  const { t } = useI18n()
  const formats = useFormats()
  const theme = useTheme()
  const navigate = useNavigate()
  const dark = theme.palette.mode === "dark"
  const radius = `${theme.shape.borderRadius}px`
  return useMemo(
    () => ({ t, formats, dark, radius, open: (id: string) => void navigate(`/item/${id}`) }),
    [t, formats, dark, radius, navigate],
  )
}

export interface MessageItemProps {
  look: MessageLook
  m: Message
  texts: string
  chat: boolean
  mine: boolean
  showAuthor: boolean
  deletable: boolean
  onDelete: (id: string) => void
}

function Refs({ m, look: { t, open } }: { m: Message; look: MessageLook }) {
  const refs = m.attachments ?? []
  if (refs.length === 0) return null
  return (
    <Box sx={{ display: "flex", flexWrap: "wrap", gap: 0.5, mt: 0.5 }}>
      {refs.map((r) => (
        <Chip
          key={r.item_id}
          size="small"
          variant="outlined"
          clickable
          icon={<TypeIcon type={r.type} fontSize="small" />}
          label={r.title ? r.title : t("misc.noTitle")}
          onClick={(e) => {
            e.stopPropagation()
            open(r.item_id)
          }}
          data-ref={r.item_id}
          sx={{ bgcolor: "background.paper", maxWidth: "100%" }}
        />
      ))}
    </Box>
  )
}

function Content({ m, texts, look }: { m: Message; texts: string; look: MessageLook }) {
  const { t, formats } = look
  return (
    <>
      {m.deleted_at && (
        <Typography variant="body2" sx={{ fontStyle: "italic" }} data-trace>
          {t(`${texts}.deletedBy`, { who: m.deleted_by_name || "—", when: formats.fmtDateTime(m.deleted_at) })}
        </Typography>
      )}
      {m.body ? <MessageBody text={m.body} /> : null}
      <Refs m={m} look={look} />
    </>
  )
}

function DeleteButton({ label, size, onClick }: { label: string; size: number; onClick: () => void }) {
  return (
    <Tooltip title={label}>
      <IconButton size="small" aria-label={label} onClick={onClick} sx={{ p: 0.25, color: "inherit" }}>
        <DeleteOutlined sx={{ fontSize: size }} />
      </IconButton>
    </Tooltip>
  )
}

export const MessageItem = memo(function MessageItem({
  look,
  m,
  texts,
  chat,
  mine,
  showAuthor,
  deletable,
  onDelete,
}: MessageItemProps) {
  const { t, dark, formats } = look
  const del = deletable ? (
    <DeleteButton label={t(`${texts}.delete`)} size={chat ? 14 : 18} onClick={() => onDelete(m.id)} />
  ) : null
  const marks = {
    "data-message": m.id,
    "data-mine": mine ? "" : undefined,
    "data-deleted": m.deleted_at ? "" : undefined,
  }

  if (!chat) {
    return (
      <Box
        {...marks}
        sx={{
          p: 1,
          border: 1,
          borderColor: "divider",
          borderRadius: 1,
          bgcolor: dark ? alpha("#fff", 0.04) : grey[50],
          opacity: m.deleted_at ? 0.7 : 1,
        }}
      >
        <Box sx={{ display: "flex", alignItems: "center", gap: 0.5 }}>
          <Typography variant="caption" color="text.secondary" sx={{ flex: 1, overflowWrap: "anywhere" }}>
            {m.author_name || "—"} · {formats.fmtDateTime(m.created_at)}
            {m.edited_at ? ` ${t("misc.messages.edited")}` : ""}
          </Typography>
          {del}
        </Box>
        <Content m={m} texts={texts} look={look} />
      </Box>
    )
  }

  const r = look.radius
  return (
    <Box sx={{ display: "flex", justifyContent: mine ? "flex-end" : "flex-start" }}>
      <Box
        {...marks}
        sx={{
          maxWidth: "78%",
          minWidth: 0,
          px: 1.25,
          py: 0.75,
          bgcolor: mine ? "primary.main" : dark ? grey[800] : grey[100],
          color: mine ? "primary.contrastText" : "text.primary",
          borderRadius: mine ? `16px 4px ${r} ${r}` : `4px 16px ${r} ${r}`,
          opacity: m.deleted_at ? 0.7 : 1,
        }}
      >
        {showAuthor && !mine && (
          <Typography variant="caption" component="div" color="primary" sx={{ fontWeight: 700 }}>
            {m.author_name || "—"}
          </Typography>
        )}
        <Content m={m} texts={texts} look={look} />
        <Box sx={{ display: "flex", justifyContent: "flex-end", alignItems: "center", gap: 0.5, opacity: 0.7 }}>
          <Typography variant="caption">
            {formats.fmtTime(m.created_at, { hour: "2-digit", minute: "2-digit" })}
            {m.edited_at ? ` · ${t("misc.messages.edited")}` : ""}
          </Typography>
          {del}
        </Box>
      </Box>
    </Box>
  )
})
