// What a task row draws inside the shared tree row: icon and level, the
// title struck through once closed, status, due date and assignees below it,
// and at the end the answer to a pending assignment or the priority toggle.
// A right-click or a long touch opens the status menu instead of the task.
import Box from "@mui/material/Box"
import Button from "@mui/material/Button"
import ListItemIcon from "@mui/material/ListItemIcon"
import ListSubheader from "@mui/material/ListSubheader"
import Menu from "@mui/material/Menu"
import MenuItem from "@mui/material/MenuItem"
import Tooltip from "@mui/material/Tooltip"
import CheckOutlined from "@mui/icons-material/CheckOutlined"
import { useQueryClient } from "@tanstack/react-query"
import { createContext, useContext, useRef, useState, type ReactNode } from "react"
import { userErrorText } from "../../components/errorText"
import { PriorityToggle } from "../../components/PriorityToggle"
import { useSaveChain } from "../../components/useSaveChain"
import { useToast } from "../../components/ToastHost"
import { useWrite } from "../../components/useWrite"
import { useI18n } from "../../i18n"
import { useFormats } from "../../i18n/useFormats"
import { ChangeMarkers } from "../../items/sections/ChangeMarkers"
import { ClampedTitle } from "../../items/sections/ClampedTitle"
import { LevelBadge } from "../../items/sections/RowBadges"
import { TypeIcon } from "../../items/registry/TypeIcon"
import { useBackClose } from "../../shell/useBackClose"
import type { Assignee } from "./taskCalls"
import { invalidateTaskFields, invalidateTaskLists, respondAssignment, updateTask } from "./taskCalls"
import { isClosed, isOverdue, TASK_STATUSES, type TaskNode } from "./taskTree"

/** What every row of one panel shares. */
export interface TaskLineContext {
  pending: ReadonlySet<string>
  assignees: Readonly<Record<string, Assignee[]>>
  me: string | null
  picking: boolean
  showLevel: boolean
  now: number
  openMenu: (node: TaskNode, x: number, y: number) => void
}

export const TaskLineScope = createContext<TaskLineContext | null>(null)

const LONG_PRESS_MS = 500

function useLongPress(enabled: boolean, fire: (x: number, y: number) => void) {
  const timer = useRef<number | null>(null)
  const fired = useRef(false)
  const stop = () => {
    if (timer.current !== null) window.clearTimeout(timer.current)
    timer.current = null
  }
  if (!enabled) return {}
  return {
    onTouchStart: (e: React.TouchEvent) => {
      const touch = e.touches[0]
      if (!touch) return
      fired.current = false
      stop()
      timer.current = window.setTimeout(() => {
        fired.current = true
        fire(touch.clientX, touch.clientY)
      }, LONG_PRESS_MS)
    },
    onTouchMove: stop,
    onTouchEnd: stop,
    onTouchCancel: stop,
    onContextMenu: (e: React.MouseEvent) => {
      e.preventDefault()
      e.stopPropagation()
      fire(e.clientX, e.clientY)
    },
    // The click that ends a long press does not open the task.
    onClickCapture: (e: React.MouseEvent) => {
      if (!fired.current) return
      fired.current = false
      e.preventDefault()
      e.stopPropagation()
    },
  }
}

/** `secondLine`: the tree's line under the row (who made and changed it, or "already added" in a picker). */
export function TaskLine({ node, secondLine = null }: { node: TaskNode; secondLine?: string | null }) {
  const ctx = useContext(TaskLineScope)
  const { t } = useI18n()
  const { fmtDate } = useFormats()
  const toast = useToast()
  const picking = ctx?.picking ?? false
  const pending = !picking && (ctx?.pending.has(node.id) ?? false)
  const closed = isClosed(node.status)

  // The priority shown at once; dropped when the write fails or the row comes back with it.
  const [localPrio, setLocalPrio] = useState<number | null>(null)
  if (localPrio !== null && node.priority === localPrio) setLocalPrio(null)
  const prio = useWrite({
    write: (p: number) => updateTask(node.id, node.version, { priority: p }),
    invalidates: () => (c) => invalidateTaskFields(c, node.id, true),
    onMutate: (p) => setLocalPrio(p),
    onError: (e) => {
      setLocalPrio(null)
      toast(userErrorText(e))
    },
  })
  const answer = useWrite({
    write: (accept: boolean) => respondAssignment(node.id, accept),
    invalidates: () => (c) => invalidateTaskLists(c),
    onError: (e) => toast(userErrorText(e)),
  })

  const press = useLongPress(!picking && !!ctx, (x, y) => ctx?.openMenu(node, x, y))

  const names = (ctx?.assignees[node.id] ?? []).map((a) =>
    a.user_id === ctx?.me ? t("misc.taskRow.me") : (a.name ?? "?"),
  )
  const caption: ReactNode[] = []
  if (node.status === "in_progress") caption.push(<span key="s">{t("misc.taskStatus.in_progress")}</span>)
  if (node.due_at) {
    const late = isOverdue(node, ctx?.now ?? Date.now())
    caption.push(
      <Box
        key="d"
        component="span"
        data-overdue={late ? "" : undefined}
        sx={late ? { color: "error.main", fontWeight: 600 } : undefined}
      >
        {t("misc.taskRow.due", { date: fmtDate(node.due_at) })}
      </Box>,
    )
  }
  if (names.length > 0) caption.push(<span key="a">{t("misc.taskRow.assignees", { names: names.join(", ") })}</span>)

  return (
    <Box
      {...press}
      data-task-status={node.status ?? "todo"}
      data-pending={pending ? "" : undefined}
      sx={{
        display: "flex",
        alignItems: "center",
        gap: 1,
        minWidth: 0,
        flex: 1,
        userSelect: "none",
        WebkitTouchCallout: "none",
      }}
    >
      <Tooltip title={t("ui.tree.task")}>
        <span className="kv-icons" style={{ opacity: pending ? 0.5 : 1 }}>
          <TypeIcon type="task" fontSize="small" color="action" />
          {ctx?.showLevel && <LevelBadge id={node.id} level={node.my_level} />}
        </span>
      </Tooltip>
      <div className="kv-main" style={{ opacity: pending ? 0.5 : 1 }}>
        <Box
          className="kv-titleline"
          sx={closed ? { textDecoration: "line-through", color: "text.disabled" } : undefined}
        >
          <ChangeMarkers id={node.id} />
          <ClampedTitle text={node.title || t("ui.common.untitled")} dim={!node.title || closed} />
        </Box>
        {caption.length > 0 && (
          <Box className="kv-second" data-task-caption sx={{ display: "flex", flexWrap: "wrap", columnGap: 1 }}>
            {caption}
          </Box>
        )}
        {secondLine && (
          <span className="kv-second" data-second-line>
            {secondLine}
          </span>
        )}
      </div>
      {pending && (
        <Box sx={{ display: "flex", gap: 0.5, flexShrink: 0 }} onClick={(e) => e.stopPropagation()}>
          <Button size="small" disabled={answer.isPending} onClick={() => answer.mutate(false)}>
            {t("ui.pending.decline")}
          </Button>
          <Button size="small" variant="contained" disabled={answer.isPending} onClick={() => answer.mutate(true)}>
            {t("ui.pending.accept")}
          </Button>
        </Box>
      )}
      {!picking && !pending && <PriorityToggle value={localPrio ?? node.priority} onChange={(p) => prio.mutate(p)} />}
    </Box>
  )
}

export interface StatusMenuState {
  node: TaskNode
  x: number
  y: number
}

// i18n-keys: misc.taskStatus.*
/** The statuses at the pointer; the choice is saved through the menu's own chain, from the row's version. */
export function TaskStatusMenu({ at, onClose }: { at: StatusMenuState; onClose: () => void }) {
  const { t } = useI18n()
  const client = useQueryClient()
  const enqueue = useSaveChain(at.node.version)
  useBackClose(true, onClose)
  const current = at.node.status ?? "todo"
  const choose = (status: string) => {
    onClose()
    if (status === current) return
    void enqueue((v) => updateTask(at.node.id, v, { status }))
      .then(() => invalidateTaskFields(client, at.node.id))
      .catch(() => {
        // The chain has told the user.
      })
  }
  return (
    <Menu
      open
      onClose={onClose}
      anchorReference="anchorPosition"
      anchorPosition={{ top: at.y, left: at.x }}
      data-testid="task-status-menu"
    >
      <ListSubheader>{t("misc.taskMenu.status")}</ListSubheader>
      {TASK_STATUSES.map((s) => (
        <MenuItem key={s} selected={s === current} onClick={() => choose(s)} data-status={s}>
          <ListItemIcon>{s === current && <CheckOutlined fontSize="small" />}</ListItemIcon>
          {t(`misc.taskStatus.${s}`)}
        </MenuItem>
      ))}
    </Menu>
  )
}
