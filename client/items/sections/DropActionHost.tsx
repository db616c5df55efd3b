// Dragging one item onto another on the home page and the section pages: a
// pointer drag from a row's handle, and on the drop a dialog with what can be
// done with the pair.
import {
  DndContext,
  DragOverlay,
  PointerSensor,
  pointerWithin,
  useDraggable,
  useDroppable,
  useSensor,
  useSensors,
  type DragEndEvent,
  type DragStartEvent,
} from "@dnd-kit/core"
import Button from "@mui/material/Button"
import DialogActions from "@mui/material/DialogActions"
import DialogContent from "@mui/material/DialogContent"
import DialogTitle from "@mui/material/DialogTitle"
import Paper from "@mui/material/Paper"
import Snackbar from "@mui/material/Snackbar"
import Typography from "@mui/material/Typography"
import { useQueryClient } from "@tanstack/react-query"
import { createContext, useCallback, useContext, useId, useMemo, useState, type ReactNode } from "react"
import { TypeIcon } from "../registry/TypeIcon"
import { errorMessage } from "../../components/errorText"
import { invalidateEverything } from "../../data/queryKeys"
import { useI18n } from "../../i18n"
import { AppDialog } from "../../shell/AppDialog"
import {
  dropActionText,
  offeredDrops,
  runDropAction,
  type DragItem,
  type DropAction,
  type StepRunner,
} from "./dropActions"

/** Pixels the pointer travels with the button down before a drag starts. */
export const DRAG_START_DISTANCE = 6
export const DROP_SNACK_MS = 2500

interface DropState {
  enabled: true
}

const DropContext = createContext<DropState | null>(null)

/** Whether rows inside may be dragged (only the home page and section pages set this up). */
export function useDropHost(): DropState | null {
  return useContext(DropContext)
}

export interface PendingDrop {
  source: DragItem
  target: DragItem
  actions: DropAction[]
}

/**
 * "What to do?" for a dropped pair: one button per action. While an action
 * runs nothing can be pressed and the dialog stays; then it closes and a
 * short note tells how it went. Success refreshes every read.
 */
export function DropChoiceDialog({
  pending,
  onClose,
  runStep,
}: {
  pending: PendingDrop | null
  onClose: () => void
  runStep?: StepRunner
}) {
  const { t } = useI18n()
  const client = useQueryClient()
  const [running, setRunning] = useState(false)
  const [snack, setSnack] = useState<{ id: number; text: string } | null>(null)

  const close = () => {
    if (!running) onClose()
  }

  const choose = async (a: DropAction) => {
    setRunning(true)
    let text: string
    try {
      await runDropAction(a, runStep)
      text = t("common.done")
      void invalidateEverything(client)
    } catch (err) {
      text = t("misc.dnd.failed", { msg: errorMessage(err) })
    }
    setRunning(false)
    onClose()
    setSnack((prev) => ({ id: (prev?.id ?? 0) + 1, text }))
  }

  return (
    <>
      <AppDialog open={pending !== null} onClose={close} maxWidth="xs" fullWidth data-testid="drop-dialog">
        <DialogTitle>{t("misc.dnd.whatToDo")}</DialogTitle>
        <DialogContent sx={{ display: "flex", flexDirection: "column", gap: 1 }}>
          {pending?.actions.map((a) => (
            <Button
              key={a.textKey}
              variant="outlined"
              disabled={running}
              onClick={() => void choose(a)}
              sx={{ justifyContent: "flex-start", textTransform: "none", textAlign: "left" }}
            >
              {dropActionText(a, t)}
            </Button>
          ))}
        </DialogContent>
        <DialogActions>
          <Button disabled={running} onClick={close}>
            {t("common.cancel")}
          </Button>
        </DialogActions>
      </AppDialog>
      <Snackbar
        key={snack?.id}
        open={snack !== null}
        autoHideDuration={DROP_SNACK_MS}
        onClose={(_e, reason) => {
          if (reason !== "clickaway") setSnack(null)
        }}
        message={snack?.text}
        anchorOrigin={{ vertical: "bottom", horizontal: "center" }}
      />
    </>
  )
}

export function DropActionHost({ children, runStep }: { children?: ReactNode; runStep?: StepRunner }) {
  const { t } = useI18n()
  const sensors = useSensors(useSensor(PointerSensor, { activationConstraint: { distance: DRAG_START_DISTANCE } }))
  const [active, setActive] = useState<DragItem | null>(null)
  const [pending, setPending] = useState<PendingDrop | null>(null)

  const onDragStart = useCallback((e: DragStartEvent) => {
    setActive((e.active.data.current as DragItem | undefined) ?? null)
  }, [])

  const onDragEnd = useCallback((e: DragEndEvent) => {
    setActive(null)
    const source = e.active.data.current as DragItem | undefined
    const target = e.over?.data.current as DragItem | undefined
    if (!source || !target) return
    const actions = offeredDrops(source, target)
    if (actions.length === 0) return
    setPending({ source, target, actions })
  }, [])

  const state = useMemo<DropState>(() => ({ enabled: true }), [])

  return (
    <DropContext.Provider value={state}>
      <DndContext
        sensors={sensors}
        collisionDetection={pointerWithin}
        onDragStart={onDragStart}
        onDragEnd={onDragEnd}
        onDragCancel={() => setActive(null)}
      >
        {children}
        <DragOverlay dropAnimation={null}>
          {active ? (
            <Paper
              elevation={6}
              sx={{
                display: "inline-flex",
                alignItems: "center",
                gap: 1,
                px: 1.5,
                py: 0.75,
                maxWidth: 320,
                pointerEvents: "none",
              }}
            >
              <TypeIcon type={active.type} fontSize="small" color="action" />
              <Typography variant="body2" noWrap>
                {active.title || t("misc.noTitle")}
              </Typography>
            </Paper>
          ) : null}
        </DragOverlay>
      </DndContext>
      <DropChoiceDialog pending={pending} onClose={() => setPending(null)} runStep={runStep} />
    </DropContext.Provider>
  )
}

export interface RowDrag {
  /** Set on the row element: it is the drop target. */
  setRowRef: (el: HTMLElement | null) => void
  /** Set on the handle element, with the listeners. */
  setHandleRef: (el: HTMLElement | null) => void
  handleProps: Record<string, unknown>
  dragging: boolean
  /** Something is dragged over this row and dropping would offer an action. */
  outlined: boolean
}

/** A row that is both draggable (by its handle) and a drop target. Only call inside a DropActionHost. */
export function useRowDrag(item: DragItem): RowDrag {
  const id = useId()
  const drag = useDraggable({ id, data: item })
  const drop = useDroppable({ id, data: item })
  const source = drop.active?.data.current as DragItem | undefined
  const outlined = drop.isOver && source !== undefined && offeredDrops(source, item).length > 0
  return {
    setRowRef: drop.setNodeRef,
    setHandleRef: drag.setNodeRef,
    handleProps: { ...drag.attributes, ...drag.listeners },
    dragging: drag.isDragging,
    outlined,
  }
}

/** The six dots at a row's right end. */
export function DragHandle({ drag, label }: { drag: RowDrag; label: string }) {
  return (
    <span
      ref={drag.setHandleRef}
      {...drag.handleProps}
      className="kv-handle"
      aria-label={label}
      data-drag-handle
      onClick={(e) => e.stopPropagation()}
    >
      <svg width="10" height="16" viewBox="0 0 10 16" aria-hidden="true" fill="currentColor">
        <circle cx="2.5" cy="3" r="1.5" />
        <circle cx="7.5" cy="3" r="1.5" />
        <circle cx="2.5" cy="8" r="1.5" />
        <circle cx="7.5" cy="8" r="1.5" />
        <circle cx="2.5" cy="13" r="1.5" />
        <circle cx="7.5" cy="13" r="1.5" />
      </svg>
    </span>
  )
}
