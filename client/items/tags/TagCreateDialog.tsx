// The tags section's "Add tag": a name, with the names of the user's tags as
// suggestions, and one of the tag colours or none.
import Autocomplete from "@mui/material/Autocomplete"
import Box from "@mui/material/Box"
import TextField from "@mui/material/TextField"
import { useQuery, useQueryClient } from "@tanstack/react-query"
import { useRef, useState } from "react"
import { flushSync } from "react-dom"
import { queryKey } from "../../data/queryKeys"
import { createTag, listTags } from "../../data/tags"
import { useI18n } from "../../i18n"
import { invalidateSection, type CreateDialogProps } from "../registry"
import { AddDialog } from "../sections/AddDialog"
import { TagColours } from "./TagColours"

/** The longest tag name the tag page lets one type. */
export const TAG_NAME_MAX = 100

export default function TagCreateDialog({ open, onClose, title, type }: CreateDialogProps) {
  const { t } = useI18n()
  const client = useQueryClient()
  const all = useQuery({ queryKey: queryKey("tags"), queryFn: listTags })
  const [name, setName] = useState("")
  const [colour, setColour] = useState<string | null>(null)
  const box = useRef<HTMLDivElement>(null)
  const trimmed = name.trim()

  const submit = async () => {
    await createTag(trimmed, colour)
    await invalidateSection(client, "tag")
  }
  const close = () => {
    setName("")
    setColour(null)
    onClose()
  }

  return (
    <AddDialog open={open} onClose={close} title={title} type={type} canSubmit={trimmed !== ""} submit={submit}>
      <Box ref={box}>
        <Autocomplete
          freeSolo
          options={(all.data ?? []).map((x) => x.name)}
          inputValue={name}
          onInputChange={(_, v) => setName(v)}
          // A chosen suggestion, or Enter on the typed name, sends the dialog at once.
          onChange={(_, v) => {
            if (typeof v !== "string") return
            flushSync(() => setName(v))
            box.current?.closest("form")?.requestSubmit()
          }}
          renderInput={(params) => (
            <TextField
              {...params}
              autoFocus
              size="small"
              placeholder={t("ui.combo.tagPlaceholder")}
              slotProps={{ htmlInput: { ...params.inputProps, maxLength: TAG_NAME_MAX } }}
            />
          )}
        />
      </Box>
      <Box sx={{ mt: 2 }}>
        <TagColours value={colour} onPick={(c) => setColour((prev) => (prev === c ? null : c))} />
      </Box>
    </AddDialog>
  )
}
