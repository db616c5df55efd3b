// The "New note" dialog of the notes section: a title and a text, created at once.
import Box from "@mui/material/Box"
import Button from "@mui/material/Button"
import DialogContent from "@mui/material/DialogContent"
import DialogTitle from "@mui/material/DialogTitle"
import TextField from "@mui/material/TextField"
import Typography from "@mui/material/Typography"
import { useQueryClient } from "@tanstack/react-query"
import { useState } from "react"
import { userErrorText } from "../../components/errorText"
import { createItem } from "../../data/items"
import { bodyTooLarge, referencedIds, syncEmbeds } from "../../data/noteEmbeds"
import { invalidateKeys } from "../../data/queryKeys"
import { useI18n } from "../../i18n"
import { TITLE_MAX } from "../../items/item/SimpleTitleEditor"
import type { CreateDialogProps } from "../../items/registry/itemType"
import { TypeIcon } from "../../items/registry/TypeIcon"
import { AppDialog } from "../../shell/AppDialog"
import { insertInto, InsertIntoTextDialog } from "./InsertIntoTextDialog"
import { NoteBody, NoteToolbar, UploadProgress, useNoteEditor, useNoteEvents, usePictureUploads } from "./noteParts"

/** Creates the note with its text and brings its embedded links in line; answers the new id. */
export async function createNote(title: string, html: string, newTitle: string, tooLarge: string): Promise<string> {
  if (bodyTooLarge(html)) throw new Error(tooLarge)
  const id = await createItem("note", title.trim() || newTitle, html)
  // The note exists; links that fail now are made by its next save.
  await syncEmbeds(id, referencedIds(html)).catch(() => undefined)
  return id
}

export default function NoteCreateDialog({ open, onClose, title }: CreateDialogProps) {
  const { t } = useI18n()
  const client = useQueryClient()
  const events = useNoteEvents()
  const [name, setName] = useState("")
  const [busy, setBusy] = useState(false)
  const [error, setError] = useState<string | null>(null)
  const [inserting, setInserting] = useState(false)
  const editor = useNoteEditor({
    content: "",
    editable: true,
    onChange: () => setError(null),
    onFiles: (files, at) => uploads.add(files, at),
  })
  const uploads = usePictureUploads(editor)

  const create = async () => {
    if (busy || !name.trim()) return
    setBusy(true)
    setError(null)
    try {
      await createNote(name, editor?.getHTML() ?? "<p></p>", t("ed.note.newTitle"), t("ed.note.tooLargeError"))
      await Promise.all([
        invalidateKeys(client, "noteTree"),
        invalidateKeys(client, "noteTreeForHost"),
        invalidateKeys(client, "hostCounts"),
      ])
      onClose()
    } catch (e) {
      setError(userErrorText(e))
    } finally {
      setBusy(false)
    }
  }

  return (
    <AppDialog open={open} onClose={onClose} maxWidth="md" fullWidth>
      <DialogTitle sx={{ display: "flex", alignItems: "center", gap: 1 }}>
        <TypeIcon type="note" fontSize="small" />
        {title}
      </DialogTitle>
      <DialogContent>
        <Box sx={{ pt: 1 }}>
          <TextField
            autoFocus
            fullWidth
            size="small"
            label={t("ed.note.titleLabel")}
            value={name}
            onChange={(e) => setName(e.target.value)}
            slotProps={{ htmlInput: { maxLength: TITLE_MAX } }}
          />
          {editor && (
            <NoteToolbar
              editor={editor}
              onInsert={() => setInserting(true)}
              onPictures={(f) => uploads.add(f, null)}
              end={
                <Button variant="contained" size="small" disabled={busy || !name.trim()} onClick={() => void create()}>
                  {t("ed.common.create")}
                </Button>
              }
            />
          )}
          {error && (
            <Typography color="error" variant="body2" data-testid="note-create-error" sx={{ mb: 0.5 }}>
              {error}
            </Typography>
          )}
          <UploadProgress uploads={uploads.uploads} />
          {editor && <NoteBody editor={editor} bordered />}
        </Box>
      </DialogContent>
      {inserting && editor && (
        <InsertIntoTextDialog
          noteId={undefined}
          onClose={() => setInserting(false)}
          onInsert={(w) => insertInto(editor, w)}
        />
      )}
      {events}
    </AppDialog>
  )
}
