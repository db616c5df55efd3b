// A new contact with its details at once; the section reads again when it is made.
import TextField from "@mui/material/TextField"
import { useQueryClient } from "@tanstack/react-query"
import { useState } from "react"
import { keyPrefix } from "../../data/queryKeys"
import { useI18n } from "../../i18n"
import { TITLE_MAX } from "../../items/item/SimpleTitleEditor"
import type { CreateDialogProps } from "../../items/registry"
import { invalidateSection } from "../../items/registry"
import { AddDialog } from "../../items/sections/AddDialog"
import { createContact, NO_FIELDS, type ContactFields } from "./contactCalls"
import { ContactFieldsForm } from "./ContactFieldsForm"

export default function ContactCreateDialog({ onClose, title }: CreateDialogProps) {
  const { t } = useI18n()
  const client = useQueryClient()
  const [name, setName] = useState("")
  const [fields, setFields] = useState<ContactFields>(NO_FIELDS)
  return (
    <AddDialog
      open
      onClose={onClose}
      title={title}
      type="contact"
      canSubmit={name.trim() !== ""}
      submit={async () => {
        const id = await createContact(name, fields)
        await Promise.all([
          invalidateSection(client, "contact"),
          client.invalidateQueries({ queryKey: keyPrefix("hostCounts") }),
          client.invalidateQueries({ queryKey: keyPrefix("contactDetails", id) }),
        ])
      }}
    >
      <TextField
        autoFocus
        fullWidth
        size="small"
        label={t("ed.contact.name")}
        value={name}
        onChange={(e) => setName(e.target.value)}
        slotProps={{ htmlInput: { maxLength: TITLE_MAX } }}
        sx={{ mb: 2 }}
      />
      <ContactFieldsForm value={fields} onChange={setFields} />
    </AddDialog>
  )
}
