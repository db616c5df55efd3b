// The title card of items without an editor of their own (folders, spaces,
// files): the name in place, with edit, discard and done buttons.
import CheckOutlined from "@mui/icons-material/CheckOutlined"
import CloseOutlined from "@mui/icons-material/CloseOutlined"
import DeleteOutline from "@mui/icons-material/DeleteOutline"
import EditOutlined from "@mui/icons-material/EditOutlined"
import Box from "@mui/material/Box"
import CircularProgress from "@mui/material/CircularProgress"
import IconButton from "@mui/material/IconButton"
import InputAdornment from "@mui/material/InputAdornment"
import InputBase from "@mui/material/InputBase"
import Paper from "@mui/material/Paper"
import Tooltip from "@mui/material/Tooltip"
import Typography from "@mui/material/Typography"
import { useQueryClient } from "@tanstack/react-query"
import { useRef, useState, type ReactNode } from "react"
import { TypeIcon } from "../registry/TypeIcon"
import { updateItem } from "../../data/items"
import { invalidateKeys } from "../../data/queryKeys"
import { useSaveChain } from "../../components/useSaveChain"
import { isReadOnly } from "../../data/levels"
import { useI18n } from "../../i18n"
import { MoreMenu } from "../sections/MoreMenu"
import type { ItemEditorProps } from "./editorProps"

export const TITLE_MAX = 300

/** The title a save sends: trimmed, and "(untitled)" in the user's language when blank. */
export function titleToSave(text: string, untitled: string): string {
  const trimmed = text.trim()
  return trimmed === "" ? untitled : trimmed
}

function Action({
  label,
  disabled,
  onClick,
  keepFocus,
  children,
}: {
  label: string
  disabled: boolean
  onClick: () => void
  keepFocus?: boolean
  children: ReactNode
}) {
  return (
    <Tooltip title={label}>
      <span>
        <IconButton
          size="small"
          aria-label={label}
          disabled={disabled}
          // Keeping the focus in the field means its blur does not save first.
          onMouseDown={keepFocus ? (e) => e.preventDefault() : undefined}
          onClick={onClick}
        >
          {children}
        </IconButton>
      </span>
    </Tooltip>
  )
}

export function SimpleTitleEditor({
  id,
  type,
  version,
  title,
  menu,
  onLiveTitle,
  onTrash,
  children,
  level = null,
  icon,
}: Pick<ItemEditorProps, "id" | "type" | "version" | "title" | "menu" | "onLiveTitle" | "onTrash" | "children"> &
  Partial<Pick<ItemEditorProps, "level">> & {
    /** Drawn in place of the type icon beside the shown title. */
    icon?: ReactNode
  }) {
  const { t } = useI18n()
  const client = useQueryClient()
  const enqueue = useSaveChain(version)
  const [editing, setEditing] = useState(false)
  const [text, setText] = useState(title)
  const [saved, setSaved] = useState(title)
  const [saving, setSaving] = useState(false)
  const textRef = useRef(title)
  textRef.current = text
  // The title being sent: a blur and the done button may both ask for it.
  const sending = useRef<string | null>(null)

  // A newer title read from the backend replaces the saved one, and the
  // field too while it holds no changes of the user's.
  const [readTitle, setReadTitle] = useState(title)
  if (readTitle !== title) {
    setReadTitle(title)
    setSaved(title)
    if (text === saved) setText(title)
  }

  const dirty = text !== saved

  const save = async () => {
    const sent = titleToSave(text, t("ed.common.untitled"))
    if (sent === saved) {
      // Only spaces around the same title: nothing to send.
      setText(saved)
      onLiveTitle("")
      return
    }
    if (sending.current === sent) return
    sending.current = sent
    const typed = text
    setSaving(true)
    try {
      await enqueue((v) => updateItem(id, v, sent, null))
      setSaved(sent)
      if (textRef.current === typed) {
        setText(sent)
        onLiveTitle(sent)
      }
      void invalidateKeys(client, "item", id)
      void invalidateKeys(client, "neighborhood", id)
    } catch {
      // The chain has shown the toast; the typed text stays for another try.
    } finally {
      sending.current = null
      setSaving(false)
    }
  }

  const leave = () => {
    setEditing(false)
    if (text.trim() !== saved) void save()
    else if (dirty) {
      setText(saved)
      onLiveTitle("")
    }
  }

  const discard = () => {
    setText(saved)
    onLiveTitle("")
    setEditing(false)
  }

  const allMenu = {
    toggles: menu.toggles,
    actions: [
      ...menu.actions,
      { key: "trash", label: t("ed.common.trash"), icon: <DeleteOutline />, danger: true, run: onTrash },
    ],
  }

  return (
    <Paper variant="outlined" sx={{ p: 1, mb: 1.5 }} data-testid="title-editor">
      <Box sx={{ display: "flex", alignItems: "center", gap: 0.5, minHeight: 40 }}>
        {editing ? (
          <InputBase
            autoFocus
            fullWidth
            value={text}
            placeholder={t("ed.common.untitledPh")}
            inputProps={{ maxLength: TITLE_MAX, "aria-label": t("pg.entity.nameLabel") }}
            startAdornment={
              <InputAdornment position="start">
                <TypeIcon type={type} color="action" />
              </InputAdornment>
            }
            onChange={(e) => {
              setText(e.target.value)
              onLiveTitle(e.target.value)
            }}
            onBlur={leave}
            onKeyDown={(e) => {
              if (e.key === "Enter") {
                e.preventDefault()
                ;(e.target as HTMLInputElement).blur()
              }
            }}
            sx={{ flex: 1, fontSize: "1.25rem", fontWeight: 600 }}
          />
        ) : (
          <Box sx={{ flex: 1, minWidth: 0, display: "flex", alignItems: "center", gap: 1 }}>
            {icon ?? <TypeIcon type={type} color="action" />}
            <Typography
              component="h1"
              data-testid="item-title"
              sx={{
                fontSize: "1.25rem",
                fontWeight: 600,
                display: "-webkit-box",
                WebkitLineClamp: 2,
                WebkitBoxOrient: "vertical",
                overflow: "hidden",
                overflowWrap: "anywhere",
                color: text ? "text.primary" : "text.secondary",
              }}
            >
              {text ? text : t("ed.common.untitled")}
            </Typography>
          </Box>
        )}
        <MoreMenu toggles={allMenu.toggles} actions={allMenu.actions} />
        <Action label={t("common.edit")} disabled={editing || isReadOnly(level)} onClick={() => setEditing(true)}>
          <EditOutlined fontSize="small" />
        </Action>
        <Action label={t("common.discard")} disabled={!dirty} onClick={discard} keepFocus>
          <CloseOutlined fontSize="small" />
        </Action>
        <Action
          label={t("common.done")}
          disabled={!(editing || dirty) || saving}
          keepFocus
          onClick={() => {
            setEditing(false)
            void save()
          }}
        >
          {saving ? <CircularProgress size={18} /> : <CheckOutlined fontSize="small" />}
        </Action>
      </Box>
      {children && <Box sx={{ pl: 4.5, pt: 1 }}>{children}</Box>}
    </Paper>
  )
}
