// The tasks panel's create dialog: name, status and the from and to days.
import Box from "@mui/material/Box"
import MenuItem from "@mui/material/MenuItem"
import TextField from "@mui/material/TextField"
import { useState } from "react"
import { DateField } from "../../components/DateField"
import { formatDateOnly } from "../../components/dateValue"
import { useI18n } from "../../i18n"
import { AddDialog } from "../../items/sections/AddDialog"
import { TITLE_MAX } from "../../items/item/SimpleTitleEditor"
import { createTask } from "./taskCalls"
import { TASK_STATUSES } from "./taskTree"

// i18n-keys: misc.taskStatus.*
export function TaskCreateDialog({ onClose, onCreated }: { onClose: () => void; onCreated: (id: string) => void }) {
  const { t } = useI18n()
  const [name, setName] = useState("")
  const [status, setStatus] = useState("todo")
  const [from, setFrom] = useState<Date | null>(null)
  const [to, setTo] = useState<Date | null>(null)
  return (
    <AddDialog
      open
      onClose={onClose}
      title={t("sec.tasks.createTitle")}
      type="task"
      canSubmit={name.trim() !== ""}
      submit={async () => {
        const id = await createTask({
          title: name,
          status,
          startAt: from ? formatDateOnly(from) : null,
          dueAt: to ? formatDateOnly(to) : null,
        })
        onCreated(id)
      }}
    >
      <TextField
        autoFocus
        fullWidth
        size="small"
        label={t("sec.common.nameLabel")}
        value={name}
        onChange={(e) => setName(e.target.value)}
        slotProps={{ htmlInput: { maxLength: TITLE_MAX } }}
        sx={{ mb: 2 }}
      />
      <TextField
        select
        fullWidth
        size="small"
        label={t("sec.tasks.status")}
        value={status}
        onChange={(e) => setStatus(e.target.value)}
        sx={{ mb: 2 }}
        data-testid="task-create-status"
      >
        {TASK_STATUSES.map((s) => (
          <MenuItem key={s} value={s}>
            {t(`misc.taskStatus.${s}`)}
          </MenuItem>
        ))}
      </TextField>
      <Box sx={{ display: "flex", gap: 1 }}>
        <DateField label={t("sec.common.dateFrom")} value={from} onChange={setFrom} />
        <DateField label={t("sec.common.dateTo")} value={to} onChange={setTo} min={from} />
      </Box>
    </AddDialog>
  )
}
