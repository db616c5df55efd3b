// A contact's page top: its name, its details shown or edited, and the
// account it is linked to. Its own chunk, loaded on first use.
import CheckOutlined from "@mui/icons-material/CheckOutlined"
import CloseOutlined from "@mui/icons-material/CloseOutlined"
import EditOutlined from "@mui/icons-material/EditOutlined"
import Box from "@mui/material/Box"
import IconButton from "@mui/material/IconButton"
import Stack from "@mui/material/Stack"
import Tooltip from "@mui/material/Tooltip"
import Typography from "@mui/material/Typography"
import { useQuery } from "@tanstack/react-query"
import { useEffect, useState } from "react"
import { useToast } from "../../components/ToastHost"
import { parseDateValue } from "../../components/dateValue"
import { userErrorText } from "../../components/errorText"
import { UnsavedChangesGuard } from "../../components/UnsavedChangesGuard"
import { useWrite } from "../../components/useWrite"
import { isReadOnly } from "../../data/levels"
import { keyPrefix } from "../../data/queryKeys"
import { useI18n } from "../../i18n"
import { useFormats } from "../../i18n/useFormats"
import type { ItemEditorProps } from "../../items/item/editorProps"
import { SimpleTitleEditor } from "../../items/item/SimpleTitleEditor"
import { contactDetailsQuery, NO_FIELDS, updateContact, type ContactFields } from "./contactCalls"
import { ContactFieldsForm } from "./ContactFieldsForm"
import { LinkedAccountPanel } from "./LinkedAccountPanel"

const BIRTHDAY: Intl.DateTimeFormatOptions = { day: "numeric", month: "long", year: "numeric" }

const same = (a: ContactFields, b: ContactFields) =>
  (Object.keys(a) as (keyof ContactFields)[]).every((k) => a[k] === b[k])

function Details({ id, version, level }: { id: string; version: number; level: ItemEditorProps["level"] }) {
  const { t } = useI18n()
  const { fmtDate } = useFormats()
  const toast = useToast()
  const stored = useQuery(contactDetailsQuery(id))
  const [editing, setEditing] = useState(false)
  const [draft, setDraft] = useState<ContactFields>(NO_FIELDS)
  useEffect(() => {
    if (stored.data) setDraft(stored.data)
  }, [stored.data])
  const save = useWrite({
    write: (f: ContactFields) => updateContact(id, version, null, f),
    invalidates: () => [keyPrefix("contactDetails", id), keyPrefix("item", id)],
    onSuccess: () => setEditing(false),
    onError: (e) => toast(userErrorText(e), "error"),
  })
  const base = stored.data ?? NO_FIELDS
  const dirty = !same(draft, base)
  const birthday = parseDateValue(base.birthday)
  const lines: [string, string][] = [
    ["ed.contact.emails", base.emails],
    ["ed.contact.phones", base.phones],
    ["ed.contact.company", base.company],
    ["ed.contact.position", base.position],
    ["ed.contact.birthday", birthday ? fmtDate(birthday, BIRTHDAY) : ""],
  ]
  return (
    <Box data-testid="contact-details" sx={{ mt: 1 }}>
      <UnsavedChangesGuard dirty={editing && dirty} message={t("ed.contact.unsaved")} />
      <Stack direction="row" sx={{ justifyContent: "flex-end" }}>
        <Tooltip title={t("ed.contact.edit")}>
          <span>
            <IconButton
              size="small"
              aria-label={t("ed.contact.edit")}
              disabled={editing || isReadOnly(level)}
              onClick={() => setEditing(true)}
            >
              <EditOutlined fontSize="small" />
            </IconButton>
          </span>
        </Tooltip>
        <Tooltip title={t("ed.contact.discard")}>
          <span>
            <IconButton
              size="small"
              aria-label={t("ed.contact.discard")}
              disabled={!editing}
              onClick={() => {
                setDraft(base)
                setEditing(false)
              }}
            >
              <CloseOutlined fontSize="small" />
            </IconButton>
          </span>
        </Tooltip>
        <Tooltip title={t("ed.contact.done")}>
          <span>
            <IconButton
              size="small"
              aria-label={t("ed.contact.done")}
              disabled={!editing || save.isPending}
              onClick={() => (dirty ? save.mutate(draft) : setEditing(false))}
            >
              <CheckOutlined fontSize="small" />
            </IconButton>
          </span>
        </Tooltip>
      </Stack>
      {editing ? (
        <ContactFieldsForm value={draft} onChange={setDraft} />
      ) : (
        lines
          .filter(([, v]) => v !== "")
          .map(([k, v]) => (
            <Typography key={k} variant="body2" sx={{ overflowWrap: "anywhere" }}>
              <Box component="span" sx={{ color: "text.secondary" }}>
                {t(k)}:
              </Box>{" "}
              {v}
            </Typography>
          ))
      )}
    </Box>
  )
}

export default function ContactEditor(props: ItemEditorProps) {
  return (
    <>
      <SimpleTitleEditor {...props}>
        <Details id={props.id} version={props.version} level={props.level} />
      </SimpleTitleEditor>
      <LinkedAccountPanel contact={props.id} level={props.level} />
    </>
  )
}
