// The note at the top of its item page: read-only until Edit, saved by Done
// (or the leave guard's Save), never by a timer. Its own chunk, loaded on first use.
import CheckOutlined from "@mui/icons-material/CheckOutlined"
import CloseOutlined from "@mui/icons-material/CloseOutlined"
import DeleteOutline from "@mui/icons-material/DeleteOutline"
import EditOutlined from "@mui/icons-material/EditOutlined"
import Box from "@mui/material/Box"
import IconButton from "@mui/material/IconButton"
import InputAdornment from "@mui/material/InputAdornment"
import InputBase from "@mui/material/InputBase"
import Paper from "@mui/material/Paper"
import Tooltip from "@mui/material/Tooltip"
import Typography from "@mui/material/Typography"
import { useQueryClient, type QueryClient } from "@tanstack/react-query"
import { useEffect, useRef, useState, type ReactNode } from "react"
import { isStaleVersion, userErrorText } from "../../components/errorText"
import { UnsavedChangesGuard } from "../../components/UnsavedChangesGuard"
import { updateItem } from "../../data/items"
import { bodyTooLarge, referencedIds, syncEmbeds } from "../../data/noteEmbeds"
import { invalidateKeys, type QueryKeyName } from "../../data/queryKeys"
import { useI18n } from "../../i18n"
import type { ItemEditorProps } from "../../items/item/editorProps"
import { TITLE_MAX, titleToSave } from "../../items/item/SimpleTitleEditor"
import { TypeIcon } from "../../items/registry/TypeIcon"
import { isReadOnly } from "../../data/levels"
import { MoreMenu } from "../../items/sections/MoreMenu"
import { insertInto, InsertIntoTextDialog } from "./InsertIntoTextDialog"
import { noteDoc } from "./noteHtml"
import { NoteBody, NoteToolbar, UploadProgress, useNoteEditor, useNoteEvents, usePictureUploads } from "./noteParts"

export type NoteStatus = "idle" | "editing" | "saving" | "saved" | "error" | "linkerror" | "toolarge"

const UNSAVED: ReadonlySet<NoteStatus> = new Set(["editing", "error", "linkerror", "toolarge"])

// Reads that show what a note embeds or holds.
const AFTER_SAVE: readonly QueryKeyName[] = [
  "fileTreeForHost",
  "noteTreeForHost",
  "listTreeForHost",
  "contactTreeForHost",
  "chatTreeForHost",
  "mailTreeForHost",
  "eventsForHost",
  "placeTreeForHost",
  "tasksHost",
  "projectsHost",
  "spacesHost",
  "hostCounts",
  "neighborhood",
  "mentions",
]

export function invalidateAfterNoteSave(client: QueryClient, id: string): Promise<unknown> {
  return Promise.all([invalidateKeys(client, "item", id), ...AFTER_SAVE.map((k) => invalidateKeys(client, k))])
}

function Action({
  label,
  disabled,
  onClick,
  children,
}: {
  label: string
  disabled: boolean
  onClick: () => void
  children: ReactNode
}) {
  return (
    <Tooltip title={label}>
      <span>
        <IconButton size="small" aria-label={label} disabled={disabled} onClick={onClick}>
          {children}
        </IconButton>
      </span>
    </Tooltip>
  )
}

export default function NoteEditor({ id, version, title, body, menu, onLiveTitle, onTrash, level }: ItemEditorProps) {
  const { t } = useI18n()
  const client = useQueryClient()
  const events = useNoteEvents()
  const [editing, setEditing] = useState(false)
  const [status, setStatus] = useState<NoteStatus>("idle")
  const [error, setError] = useState<string | null>(null)
  const [titleText, setTitleText] = useState(title)
  const [inserting, setInserting] = useState(false)

  // The save works on what is current, not on what the last render saw.
  const versionRef = useRef(version)
  const savedRef = useRef<string>(body ?? "")
  const titleRef = useRef(title)
  titleRef.current = titleText
  const dirtyRef = useRef(false)
  const inFlight = useRef(false)

  // The title input follows the page's title; body and version stay this instance's own.
  const [seenTitle, setSeenTitle] = useState(title)
  if (seenTitle !== title) {
    setSeenTitle(title)
    setTitleText(title)
  }

  const changed = () => {
    dirtyRef.current = true
    setStatus("editing")
  }

  // The stored body as first read; this instance keeps its own text afterwards.
  const editor = useNoteEditor({
    content: body ?? "",
    editable: false,
    onChange: changed,
    onFiles: (files, at) => uploads.add(files, at),
  })
  const uploads = usePictureUploads(editor)

  useEffect(() => {
    editor?.setEditable(editing, false)
  }, [editor, editing])

  const save = async (): Promise<void> => {
    if (!dirtyRef.current || inFlight.current || !editor) return
    const sent = editor.getHTML()
    if (bodyTooLarge(sent)) {
      setStatus("toolarge")
      return
    }
    inFlight.current = true
    dirtyRef.current = false
    setStatus("saving")
    try {
      versionRef.current = await updateItem(
        id,
        versionRef.current,
        titleToSave(titleRef.current, t("ed.common.untitled")),
        sent,
      )
      savedRef.current = sent
    } catch (e) {
      dirtyRef.current = true
      setError(isStaleVersion(e) ? t("misc.err.staleVersion") : userErrorText(e))
      setStatus("error")
      inFlight.current = false
      return
    }
    try {
      await syncEmbeds(id, referencedIds(sent))
      setError(null)
      setStatus(dirtyRef.current ? "editing" : "saved")
    } catch (e) {
      setError(userErrorText(e))
      setStatus("linkerror")
    }
    void invalidateAfterNoteSave(client, id)
    inFlight.current = false
  }

  const done = async () => {
    await save()
    if (!dirtyRef.current && !inFlight.current) setEditing(false)
  }

  const discard = () => {
    if (editor) editor.commands.setContent(noteDoc(editor.schema, savedRef.current), { emitUpdate: false })
    setTitleText(title)
    onLiveTitle(title)
    dirtyRef.current = false
    setError(null)
    setStatus("idle")
    setEditing(false)
  }

  const allMenu = {
    toggles: menu.toggles,
    actions: [
      ...menu.actions,
      { key: "trash", label: t("ed.common.trash"), icon: <DeleteOutline />, danger: true, run: onTrash },
    ],
  }
  const unsaved = editing && UNSAVED.has(status)
  const failed = status === "error" || status === "linkerror"
  const statusText = failed && error ? error : status === "idle" ? "" : t(`ed.note.status.${status}`)

  return (
    <Paper variant="outlined" sx={{ p: 1, mb: 1.5 }} data-testid="note-editor" data-status={status}>
      <UnsavedChangesGuard
        dirty={unsaved}
        onSave={async () => {
          await save()
          return !dirtyRef.current
        }}
      />
      <Box sx={{ display: "flex", alignItems: "center", gap: 0.5, minHeight: 40 }} data-testid="title-editor">
        {editing ? (
          <InputBase
            autoFocus
            value={titleText}
            placeholder={t("ed.common.untitledPh")}
            inputProps={{ maxLength: TITLE_MAX, "aria-label": t("pg.entity.nameLabel") }}
            startAdornment={
              <InputAdornment position="start">
                <TypeIcon type="note" color="action" />
              </InputAdornment>
            }
            onChange={(e) => {
              setTitleText(e.target.value)
              onLiveTitle(e.target.value)
              changed()
            }}
            sx={{ flex: 1, minWidth: 0, fontSize: "1.25rem", fontWeight: 600 }}
          />
        ) : (
          <Box sx={{ flex: 1, minWidth: 0, display: "flex", alignItems: "center", gap: 1 }}>
            <TypeIcon type="note" color="action" />
            <Typography
              component="h1"
              data-testid="item-title"
              sx={{ fontSize: "1.25rem", fontWeight: 600, overflowWrap: "anywhere" }}
            >
              {titleText ? titleText : t("ed.common.untitled")}
            </Typography>
          </Box>
        )}
        {editing && statusText && (
          <Tooltip title={failed && error ? error : ""}>
            <Typography
              variant="caption"
              data-testid="note-status"
              noWrap
              sx={{ maxWidth: "50%", color: failed ? "error.main" : "text.secondary" }}
            >
              {statusText}
            </Typography>
          </Tooltip>
        )}
        <MoreMenu toggles={allMenu.toggles} actions={allMenu.actions} />
        <Action label={t("common.edit")} disabled={editing || isReadOnly(level)} onClick={() => setEditing(true)}>
          <EditOutlined fontSize="small" />
        </Action>
        <Action label={t("common.discard")} disabled={!editing || !UNSAVED.has(status)} onClick={discard}>
          <CloseOutlined fontSize="small" />
        </Action>
        <Action label={t("common.done")} disabled={!editing} onClick={() => void done()}>
          <CheckOutlined fontSize="small" />
        </Action>
      </Box>
      {editor && editing && (
        <NoteToolbar editor={editor} onInsert={() => setInserting(true)} onPictures={(f) => uploads.add(f, null)} />
      )}
      <UploadProgress uploads={uploads.uploads} />
      {editor && <NoteBody editor={editor} bordered={editing} />}
      {inserting && editor && (
        <InsertIntoTextDialog noteId={id} onClose={() => setInserting(false)} onInsert={(w) => insertInto(editor, w)} />
      )}
      {events}
    </Paper>
  )
}
