// The top of a task's page: the assignment banner while the user's answer is
// awaited, then the title card with the task's status, priority and dates.
// Its own chunk, loaded on first use.
import Alert from "@mui/material/Alert"
import Box from "@mui/material/Box"
import Button from "@mui/material/Button"
import MenuItem from "@mui/material/MenuItem"
import TextField from "@mui/material/TextField"
import Typography from "@mui/material/Typography"
import { useQuery, useQueryClient } from "@tanstack/react-query"
import { useState } from "react"
import { DateField } from "../../components/DateField"
import { parseDateValue } from "../../components/dateValue"
import { PriorityToggle } from "../../components/PriorityToggle"
import { useSaveChain } from "../../components/useSaveChain"
import { invalidateKeys } from "../../data/queryKeys"
import { useI18n } from "../../i18n"
import type { ItemEditorProps } from "../../items/item/editorProps"
import { SimpleTitleEditor } from "../../items/item/SimpleTitleEditor"
import {
  invalidateTaskFields,
  myAssignmentQuery,
  respondAssignment,
  taskDetailsQuery,
  updateTask,
  type TaskChange,
} from "./taskCalls"
import { TASK_STATUSES } from "./taskTree"

/**
 * The change a new start date makes: the start, and the due date moved to it
 * when the task has none or it would come before the start.
 */
export function startChange(start: Date | null, due: Date | null): TaskChange {
  if (!start) return { start_at: null }
  const change: TaskChange = { start_at: start.toISOString() }
  if (!due || due.getTime() < start.getTime()) change.due_at = start.toISOString()
  return change
}

export function AssignmentBanner({ id }: { id: string }) {
  const { t } = useI18n()
  const client = useQueryClient()
  const state = useQuery(myAssignmentQuery(id))
  const [busy, setBusy] = useState(false)
  if (state.data !== "assigned") return null
  const answer = async (accept: boolean) => {
    setBusy(true)
    try {
      await respondAssignment(id, accept)
      await Promise.all([
        invalidateKeys(client, "myAssignment", id),
        invalidateKeys(client, "assignees", id),
        invalidateKeys(client, "pendingTasks"),
        invalidateKeys(client, "navBadges"),
      ])
    } catch {
      // A failed answer leaves the banner as it is, for another try.
    } finally {
      setBusy(false)
    }
  }
  return (
    <Alert
      severity="info"
      data-testid="assignment-banner"
      sx={{ mb: 1.5, alignItems: "center" }}
      action={
        <Box sx={{ display: "flex", gap: 1 }}>
          <Button size="small" disabled={busy} onClick={() => void answer(false)}>
            {t("misc.assignment.decline")}
          </Button>
          <Button size="small" variant="contained" disabled={busy} onClick={() => void answer(true)}>
            {t("misc.assignment.accept")}
          </Button>
        </Box>
      }
    >
      {t("misc.assignment.banner")}
    </Alert>
  )
}

// i18n-keys: misc.taskStatus.*
function TaskFields({ id, version }: { id: string; version: number }) {
  const { t } = useI18n()
  const client = useQueryClient()
  const details = useQuery(taskDetailsQuery(id))
  const enqueue = useSaveChain(version)
  const [writing, setWriting] = useState(false)
  const row = details.data ?? null
  const loaded = details.isSuccess && row !== null
  const start = parseDateValue(row?.start_at)
  const due = parseDateValue(row?.due_at)

  const write = async (change: TaskChange) => {
    setWriting(true)
    try {
      await enqueue((v) => updateTask(id, v, change))
      await invalidateTaskFields(client, id, change.priority !== undefined)
    } catch {
      // The chain has told the user.
    } finally {
      setWriting(false)
    }
  }
  const disabled = !loaded || writing
  const label = (key: string) => (
    <Typography variant="body2" color="text.secondary" sx={{ minWidth: 80 }}>
      {t(key)}:
    </Typography>
  )
  return (
    <Box sx={{ display: "flex", flexDirection: "column", gap: 1 }} data-testid="task-fields">
      <Box sx={{ display: "flex", alignItems: "center", gap: 1 }}>
        {label("ed.task.status")}
        <TextField
          select
          size="small"
          variant="standard"
          value={row?.status ?? "todo"}
          disabled={disabled}
          onChange={(e) => void write({ status: e.target.value })}
          slotProps={{ htmlInput: { "aria-label": t("ed.task.status") } }}
          data-testid="task-status"
          sx={{ minWidth: 150 }}
        >
          {TASK_STATUSES.map((s) => (
            <MenuItem key={s} value={s}>
              {t(`misc.taskStatus.${s}`)}
            </MenuItem>
          ))}
        </TextField>
      </Box>
      <Box sx={{ display: "flex", alignItems: "center", gap: 1 }} data-testid="task-priority">
        {label("ed.task.priority")}
        <Box sx={{ pointerEvents: disabled ? "none" : undefined, opacity: disabled ? 0.5 : 1 }}>
          <PriorityToggle
            value={row?.priority == null ? null : Number(row.priority)}
            highShiftX={2}
            onChange={(p) => void write({ priority: p })}
          />
        </Box>
      </Box>
      <Box sx={{ display: "flex", gap: 1, flexWrap: "wrap" }}>
        <DateField
          label={t("ed.task.start")}
          value={start}
          disabled={disabled}
          onChange={(d) => void write(startChange(d, due))}
        />
        <DateField
          label={t("ed.task.due")}
          value={due}
          min={start}
          disabled={disabled}
          onChange={(d) => void write({ due_at: d ? d.toISOString() : null })}
        />
      </Box>
    </Box>
  )
}

export default function TaskEditor(props: ItemEditorProps) {
  return (
    <>
      <AssignmentBanner id={props.id} />
      <SimpleTitleEditor {...props}>
        <TaskFields id={props.id} version={props.version} />
      </SimpleTitleEditor>
    </>
  )
}
