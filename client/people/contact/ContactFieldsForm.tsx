// The fields of a contact card, as typed, in create and edit mode alike.
import Stack from "@mui/material/Stack"
import TextField from "@mui/material/TextField"
import { DateField } from "../../components/DateField"
import { formatDateOnly, parseDateValue } from "../../components/dateValue"
import { useI18n } from "../../i18n"
import type { ContactFields } from "./contactCalls"

export function ContactFieldsForm({
  value,
  onChange,
}: {
  value: ContactFields
  onChange: (next: ContactFields) => void
}) {
  const { t } = useI18n()
  const set = (k: keyof ContactFields) => (v: string) => onChange({ ...value, [k]: v })
  return (
    <Stack spacing={1.5}>
      <TextField
        size="small"
        multiline
        label={t("ed.contact.emailsLabel")}
        value={value.emails}
        onChange={(e) => set("emails")(e.target.value)}
      />
      <TextField
        size="small"
        multiline
        label={t("ed.contact.phonesLabel")}
        value={value.phones}
        onChange={(e) => set("phones")(e.target.value)}
      />
      <Stack direction={{ xs: "column", sm: "row" }} spacing={1.5}>
        <TextField
          size="small"
          fullWidth
          label={t("ed.contact.company")}
          value={value.company}
          onChange={(e) => set("company")(e.target.value)}
        />
        <TextField
          size="small"
          fullWidth
          label={t("ed.contact.position")}
          value={value.position}
          onChange={(e) => set("position")(e.target.value)}
        />
      </Stack>
      <DateField
        label={t("ed.contact.birthday")}
        clearable
        value={parseDateValue(value.birthday)}
        onChange={(d) => set("birthday")(d ? formatDateOnly(d) : "")}
      />
    </Stack>
  )
}
