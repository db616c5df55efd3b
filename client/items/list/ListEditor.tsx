// The list at the top of its item page: entries checked off, given
// priorities, reordered by drag or keys, and saved as one array under the
// list's version. Long lists draw only the entries near the window, so a
// reorder of a thousand entries redraws a few dozen. Its own chunk, loaded on
// first use.
import {
  DndContext,
  DragOverlay,
  MeasuringStrategy,
  PointerSensor,
  pointerWithin,
  useDroppable,
  useSensor,
  useSensors,
  type CollisionDetection,
  type DragEndEvent,
  type DragStartEvent,
} from "@dnd-kit/core"
import { SortableContext, useSortable, verticalListSortingStrategy } from "@dnd-kit/sortable"
import AddOutlined from "@mui/icons-material/AddOutlined"
import CheckOutlined from "@mui/icons-material/CheckOutlined"
import CloseOutlined from "@mui/icons-material/CloseOutlined"
import DeleteOutline from "@mui/icons-material/DeleteOutline"
import DeleteSweepOutlined from "@mui/icons-material/DeleteSweepOutlined"
import DoneAllOutlined from "@mui/icons-material/DoneAllOutlined"
import DragIndicator from "@mui/icons-material/DragIndicator"
import EditOutlined from "@mui/icons-material/EditOutlined"
import VerticalAlignTopOutlined from "@mui/icons-material/VerticalAlignTopOutlined"
import Alert from "@mui/material/Alert"
import Box from "@mui/material/Box"
import Button from "@mui/material/Button"
import Checkbox from "@mui/material/Checkbox"
import CircularProgress from "@mui/material/CircularProgress"
import Dialog from "@mui/material/Dialog"
import DialogActions from "@mui/material/DialogActions"
import DialogContent from "@mui/material/DialogContent"
import DialogContentText from "@mui/material/DialogContentText"
import DialogTitle from "@mui/material/DialogTitle"
import IconButton from "@mui/material/IconButton"
import InputAdornment from "@mui/material/InputAdornment"
import InputBase from "@mui/material/InputBase"
import LinearProgress from "@mui/material/LinearProgress"
import Paper from "@mui/material/Paper"
import Tooltip from "@mui/material/Tooltip"
import Typography from "@mui/material/Typography"
import { styled, useTheme } from "@mui/material/styles"
import { useQuery, useQueryClient } from "@tanstack/react-query"
import { defaultRangeExtractor, useWindowVirtualizer, type Range } from "@tanstack/react-virtual"
import { memo, useCallback, useEffect, useLayoutEffect, useMemo, useRef, useState, type ReactNode } from "react"
import { PriorityToggle } from "../../components/PriorityToggle"
import { UnsavedChangesGuard } from "../../components/UnsavedChangesGuard"
import { errorMessage, userErrorText } from "../../components/errorText"
import { useToast } from "../../components/ToastHost"
import { updateItem } from "../../data/items"
import { getList, setList, type ListData, type ListRow } from "../../data/lists"
import { invalidateKeys, queryKey } from "../../data/queryKeys"
import { useI18n } from "../../i18n"
import { keepAlive } from "../../session/keepAlive"
import { TITLE_MAX, titleToSave } from "../item/SimpleTitleEditor"
import type { ItemEditorProps } from "../item/editorProps"
import { TypeIcon } from "../registry/TypeIcon"
import { MoreMenu } from "../sections/MoreMenu"
import {
  emptyRow,
  GROUPS,
  groupRows,
  hasImportant,
  isVersionConflict,
  moveBefore,
  moveByKey,
  moveToGroup,
  moveToTop,
  pasteInto,
  pastePieces,
  rowsToSave,
  type Group,
} from "./listRows"
import { groupSpans, listSlots, slotKey, withKept, type Slot } from "./listWindow"

const GROUP_PREFIX = "group:"
// Up to this many shown entries the whole list is drawn; beyond it only the
// entries near the window, and this many more on each side.
const DRAW_ALL_UP_TO = 100
const OVERSCAN = 12
// A one-line entry in the view state, until it is measured.
const ENTRY_ESTIMATE = 38
const GAP_WHILE_DRAGGING = 12

// What is under the pointer decides: an entry before the group around it,
// and nothing at all outside the list.
const underPointer: CollisionDetection = (args) => {
  const hits = pointerWithin(args)
  const entries = hits.filter((h) => !String(h.id).startsWith(GROUP_PREFIX))
  return entries.length > 0 ? entries : hits
}

function HeaderButton({
  label,
  disabled,
  onClick,
  children,
}: {
  label: string
  disabled?: boolean
  onClick: () => void
  children: ReactNode
}) {
  return (
    <Tooltip title={label}>
      <span>
        <IconButton
          size="small"
          aria-label={label}
          disabled={disabled}
          // The entry being typed keeps the focus: its blur would move the caret.
          onMouseDown={(e) => e.preventDefault()}
          onClick={onClick}
        >
          {children}
        </IconButton>
      </span>
    </Tooltip>
  )
}

interface RowProps {
  row: ListRow
  editing: boolean
  firstOfGroup: boolean
  index: number
  onChange: (id: string, patch: Partial<ListRow> | null) => void
  onText: (id: string, text: string) => void
  onKey: (id: string, e: React.KeyboardEvent<HTMLTextAreaElement>) => void
  onPaste: (id: string, e: React.ClipboardEvent<HTMLTextAreaElement>) => void
  onToTop: (id: string) => void
  onStep: (id: string, step: -1 | 1) => void
  inputRef: (id: string, el: HTMLTextAreaElement | null) => void
}

/**
 * One entry. Every sortable row re-renders whenever the order changes (the
 * drag layer's context changes), so this shell stays thin: the drop marker,
 * the fading and the drag handle; the rest is memoised content that redraws
 * only when its own entry does.
 */
// Styled once here rather than per render: a reorder redraws every row's shell.
const RowShell = styled("div")({ display: "flex", alignItems: "flex-start", gap: 4, padding: "2px 0" })
const HandleColumn = styled("div")({ display: "flex", flexDirection: "column", alignItems: "center" })
const DragHandle = styled("button")(({ theme }) => ({
  border: 0,
  background: "none",
  padding: 0,
  cursor: "grab",
  touchAction: "none",
  color: theme.palette.text.disabled,
  display: "flex",
  "&:hover, &:focus-visible": { color: theme.palette.text.secondary },
}))

function EntryRow(props: RowProps) {
  const { row, editing } = props
  const { t } = useI18n()
  const theme = useTheme()
  const { setNodeRef, setActivatorNodeRef, listeners, attributes, isDragging, isOver, active } = useSortable({
    id: row.id,
    disabled: editing,
  })
  const marked = isOver && active && active.id !== row.id
  return (
    <RowShell
      ref={setNodeRef}
      data-entry={row.id}
      data-done={row.done || undefined}
      style={{
        opacity: isDragging ? 0.4 : 1,
        borderTop: `2px solid ${marked ? theme.palette.primary.main : "transparent"}`,
      }}
    >
      <EntryContent {...props} />
      {!editing && (
        <HandleColumn>
          {!props.firstOfGroup && <ToTopButton id={row.id} onToTop={props.onToTop} />}
          <DragHandle
            ref={setActivatorNodeRef}
            {...listeners}
            aria-label={t("ed.list.dragHandle", { text: row.text })}
            aria-roledescription={undefined}
            aria-describedby={undefined}
            tabIndex={attributes.tabIndex}
            data-testid="drag-handle"
            // Arrow keys move the entry: the keyboard's way to reorder.
            onKeyDown={(e: React.KeyboardEvent<HTMLButtonElement>) => {
              if (e.key === "ArrowUp" || e.key === "ArrowDown") {
                e.preventDefault()
                props.onStep(row.id, e.key === "ArrowUp" ? -1 : 1)
              }
            }}
          >
            <DragIndicator fontSize="small" />
          </DragHandle>
        </HandleColumn>
      )}
    </RowShell>
  )
}

const ToTopButton = memo(function ToTopButton({ id, onToTop }: { id: string; onToTop: (id: string) => void }) {
  const { t } = useI18n()
  return (
    <Tooltip title={t("ed.list.toTop")}>
      <IconButton size="small" aria-label={t("ed.list.toTop")} onClick={() => onToTop(id)} sx={{ p: 0.25 }}>
        <VerticalAlignTopOutlined sx={{ fontSize: 16 }} />
      </IconButton>
    </Tooltip>
  )
})

const EntryContent = memo(function EntryContent({
  row,
  editing,
  index,
  onChange,
  onText,
  onKey,
  onPaste,
  inputRef,
}: RowProps) {
  const { t } = useI18n()
  const struck = row.done ? { textDecoration: "line-through", color: "text.disabled" } : {}
  return (
    <>
      <Checkbox
        size="small"
        checked={row.done}
        onChange={() => onChange(row.id, { done: !row.done })}
        inputProps={{ "aria-label": row.text || t("ed.list.itemPlaceholder") }}
        sx={{ p: 0.5 }}
      />
      <Box sx={{ flex: 1, minWidth: 0, pt: 0.5 }}>
        {editing ? (
          <InputBase
            multiline
            fullWidth
            value={row.text}
            placeholder={t("ed.list.itemPlaceholder")}
            inputRef={(el: HTMLTextAreaElement | null) => inputRef(row.id, el)}
            inputProps={{ "aria-label": t("ed.list.entryLabel", { n: index + 1 }) }}
            onChange={(e) => onText(row.id, e.target.value.replace(/[\r\n]+/g, " "))}
            onKeyDown={(e) => onKey(row.id, e as React.KeyboardEvent<HTMLTextAreaElement>)}
            onPaste={(e) => onPaste(row.id, e as unknown as React.ClipboardEvent<HTMLTextAreaElement>)}
            sx={{ p: 0, lineHeight: "1.5em", ...struck }}
          />
        ) : (
          <Typography
            data-testid="entry-text"
            sx={{
              lineHeight: "1.5em",
              display: "-webkit-box",
              WebkitLineClamp: 2,
              WebkitBoxOrient: "vertical",
              overflow: "hidden",
              overflowWrap: "anywhere",
              ...struck,
            }}
          >
            {row.text || "—"}
          </Typography>
        )}
      </Box>
      {(editing || !row.done) && (
        <Box sx={{ pt: 0.5 }}>
          <PriorityToggle value={row.priority} onChange={(p) => onChange(row.id, { priority: p })} />
        </Box>
      )}
      {editing && (
        <IconButton size="small" aria-label={t("common.delete")} onClick={() => onChange(row.id, null)}>
          <CloseOutlined fontSize="small" />
        </IconButton>
      )}
    </>
  )
})

/** A group's drop area, behind its entries; an empty group's is only there while dragging. */
function GroupArea({ group, top, height }: { group: Group; top: number; height: number }) {
  const { setNodeRef, isOver } = useDroppable({ id: GROUP_PREFIX + group })
  return (
    <GroupBox ref={setNodeRef} data-group={group} style={{ top, height }} className={isOver ? "over" : undefined} />
  )
}

const GroupBox = styled("div")(({ theme }) => ({
  position: "absolute",
  left: 0,
  right: 0,
  pointerEvents: "none",
  borderRadius: Number(theme.shape.borderRadius) / 2,
  "&.over": { background: theme.palette.action.hover },
}))
const SlotBox = styled("div")({ position: "absolute", top: 0, left: 0, width: "100%", paddingLeft: 4, zIndex: 1 })
const EntryDivider = styled("hr")(({ theme }) => ({
  margin: 0,
  border: 0,
  borderTop: `1px solid ${theme.palette.divider}`,
  "&.group": { borderTop: `2px solid ${theme.palette.text.disabled}`, margin: "4px 0" },
}))

function SlotView({
  slot,
  dragging,
  editing,
  index,
  ...handlers
}: { slot: Slot; dragging: boolean; index: ReadonlyMap<string, number> } & Omit<
  RowProps,
  "row" | "firstOfGroup" | "index"
>) {
  if (slot.kind === "gap") return <div style={{ height: dragging ? GAP_WHILE_DRAGGING : 0 }} />
  return (
    <>
      {slot.divider && <EntryDivider className={slot.divider === "group" ? "group" : undefined} />}
      <EntryRow
        row={slot.row}
        editing={editing}
        firstOfGroup={slot.firstOfGroup}
        index={editing ? (index.get(slot.row.id) ?? 0) : 0}
        {...handlers}
      />
    </>
  )
}

const entryOf = (el: EventTarget | null): string | null =>
  el instanceof Element ? (el.closest("[data-entry]")?.getAttribute("data-entry") ?? null) : null

function ListEditorFor({ id, type, version, title, menu, onLiveTitle, onTrash }: ItemEditorProps) {
  const { t } = useI18n()
  const client = useQueryClient()
  const toast = useToast()
  const listKey = queryKey("listData", id)
  const data = useQuery({ queryKey: listKey, queryFn: () => getList(id) })

  // The working copy, once anything changed; null shows the stored entries.
  const [work, setWork] = useState<ListRow[] | null>(null)
  const [recent, setRecent] = useState<ReadonlySet<string>>(() => new Set())
  const [editing, setEditing] = useState(false)
  const [showDone, setShowDone] = useState(false)
  const [saving, setSaving] = useState(false)
  const [stale, setStale] = useState(false)
  const [confirmDelete, setConfirmDelete] = useState(false)
  const [titleText, setTitleText] = useState(title)
  const [savedTitle, setSavedTitle] = useState(title)
  const [dragId, setDragId] = useState<string | null>(null)
  if (savedTitle !== title && titleText === savedTitle) {
    setSavedTitle(title)
    setTitleText(title)
  }

  // The version the next save sends: the item's, then the list's own read
  // while nothing is changed here, then each save's answer.
  const versionRef = useRef(version)
  const workRef = useRef(work)
  workRef.current = work
  useEffect(() => {
    if (workRef.current === null) versionRef.current = version
  }, [version])
  useEffect(() => {
    if (data.data && workRef.current === null) versionRef.current = data.data.version
  }, [data.data])

  const stored = data.data?.rows
  const rows = useMemo(() => work ?? stored ?? [], [work, stored])
  const rowsRef = useRef(rows)
  rowsRef.current = rows
  const dirty = work !== null
  const titleChanged = titleText.trim() !== savedTitle.trim()
  keepAlive(dirty || editing || titleChanged)

  const visible = useCallback((r: ListRow) => showDone || !r.done || recent.has(r.id), [showDone, recent])
  const groups = useMemo(() => groupRows(rows, visible), [rows, visible])
  const indexOf = useMemo(() => new Map(rows.map((r, i) => [r.id, i])), [rows])
  const doneCount = rows.filter((r) => r.done).length
  const shownCount = GROUPS.reduce((n, g) => n + groups[g].length, 0)

  // The window over the shown entries. The list's own top on the page offsets
  // every slot; the dragged entry and the one holding the focus stay drawn
  // wherever they are, so neither a drag nor typing loses its element.
  const slots = useMemo(() => listSlots(groups), [groups])
  const slotIndex = useMemo(() => new Map(slots.map((sl, i) => [slotKey(sl), i])), [slots])
  const listRef = useRef<HTMLDivElement>(null)
  const [listTop, setListTop] = useState(0)
  // After every render: whatever is drawn above the list (a notice, the progress bar) moves it.
  // eslint-disable-next-line react-hooks/exhaustive-deps
  useLayoutEffect(() => {
    const el = listRef.current
    if (!el) return
    const top = Math.round(el.getBoundingClientRect().top + window.scrollY)
    if (top !== listTop) setListTop(top)
  })
  const [focusedId, setFocusedId] = useState<string | null>(null)
  const keptDrag = dragId ? slotIndex.get(dragId) : undefined
  const keptFocus = focusedId ? slotIndex.get(focusedId) : undefined
  const rangeExtractor = useCallback(
    (range: Range) => withKept(defaultRangeExtractor(range), [keptDrag, keptFocus]),
    [keptDrag, keptFocus],
  )
  const dragging = dragId !== null
  const virtualizer = useWindowVirtualizer({
    count: slots.length,
    estimateSize: (i) => (slots[i]?.kind === "gap" ? (dragging ? GAP_WHILE_DRAGGING : 0) : ENTRY_ESTIMATE),
    overscan: shownCount <= DRAW_ALL_UP_TO ? slots.length : OVERSCAN,
    scrollMargin: listTop,
    getItemKey: (i) => (slots[i] ? slotKey(slots[i]) : i),
    rangeExtractor,
  })

  const change = useCallback((next: ListRow[]) => setWork(next), [])

  // The entry that gets the caret after the next render, and where it goes.
  const inputs = useRef(new Map<string, HTMLTextAreaElement>())
  const focusNext = useRef<{ id: string; at: "end" | number } | null>(null)
  const inputRef = useCallback((rowId: string, el: HTMLTextAreaElement | null) => {
    if (el) inputs.current.set(rowId, el)
    else inputs.current.delete(rowId)
  }, [])
  useEffect(() => {
    const f = focusNext.current
    if (!f) return
    const el = inputs.current.get(f.id)
    if (!el) {
      // Not drawn yet: bring it into the window; the next render focuses it.
      const at = slotIndex.get(f.id)
      if (at !== undefined) virtualizer.scrollToIndex(at, { align: "center" })
      return
    }
    focusNext.current = null
    el.focus()
    const at = f.at === "end" ? el.value.length : f.at
    el.setSelectionRange(at, at)
    const centre = () => el.scrollIntoView?.({ block: "center" })
    requestAnimationFrame(() => requestAnimationFrame(centre))
    const timer = setTimeout(() => {
      // With the on-screen keyboard up the visual viewport is much shorter than the window.
      const vv = window.visualViewport
      if (!vv || vv.height > window.innerHeight * 0.8) centre()
    }, 500)
    return () => clearTimeout(timer)
  })

  const onChange = useCallback(
    (rowId: string, patch: Partial<ListRow> | null) => {
      const cur = rowsRef.current
      if (patch === null) return change(cur.filter((r) => r.id !== rowId))
      if ("done" in patch) setRecent((s) => new Set(s).add(rowId))
      change(cur.map((r) => (r.id === rowId ? { ...r, ...patch } : r)))
    },
    [change],
  )
  const onText = useCallback(
    (rowId: string, text: string) => change(rowsRef.current.map((r) => (r.id === rowId ? { ...r, text } : r))),
    [change],
  )
  const addAfter = (rowId: string | null) => {
    const cur = rowsRef.current
    const row = emptyRow()
    const at = rowId === null ? cur.length : cur.findIndex((r) => r.id === rowId) + 1
    const next = cur.slice()
    next.splice(at, 0, row)
    focusNext.current = { id: row.id, at: "end" }
    change(next)
  }
  const onKey = useCallback(
    (rowId: string, e: React.KeyboardEvent<HTMLTextAreaElement>) => {
      const cur = rowsRef.current
      const row = cur.find((r) => r.id === rowId)
      if (!row) return
      if (e.key === "Enter") {
        e.preventDefault()
        if (row.text.trim() !== "") addAfter(rowId)
      } else if (e.key === "Backspace" && row.text === "") {
        e.preventDefault()
        const shown = GROUPS.flatMap((g) => groupRows(cur, visible)[g])
        const at = shown.findIndex((r) => r.id === rowId)
        const to = shown[at - 1] ?? shown[at + 1]
        if (to) focusNext.current = { id: to.id, at: "end" }
        change(cur.filter((r) => r.id !== rowId))
      }
    },
    // addAfter reads only refs and the stable change.
    // eslint-disable-next-line react-hooks/exhaustive-deps
    [change, visible],
  )
  const onPaste = useCallback(
    (rowId: string, e: React.ClipboardEvent<HTMLTextAreaElement>) => {
      e.preventDefault()
      const el = e.currentTarget
      const out = pasteInto(
        rowsRef.current,
        rowId,
        el.selectionStart,
        el.selectionEnd,
        pastePieces(e.clipboardData.getData("text/plain")),
      )
      if (!out) return
      focusNext.current = { id: out.focus, at: "end" }
      change(out.rows)
    },
    [change],
  )
  const onToTop = useCallback((rowId: string) => change(moveToTop(rowsRef.current, rowId)), [change])
  const onStep = useCallback(
    (rowId: string, step: -1 | 1) => {
      const next = moveByKey(rowsRef.current, rowId, step, visible)
      if (!next) return
      change(next)
      // The handle keeps the focus as its entry moves.
      requestAnimationFrame(() => {
        const el = document.querySelector<HTMLElement>(
          `[data-entry="${CSS.escape(rowId)}"] [data-testid="drag-handle"]`,
        )
        el?.focus()
      })
    },
    [change, visible],
  )

  const sensors = useSensors(useSensor(PointerSensor, { activationConstraint: { distance: 8 } }))
  const onDragStart = (e: DragStartEvent) => setDragId(String(e.active.id))
  const onDragEnd = (e: DragEndEvent) => {
    setDragId(null)
    const over = e.over ? String(e.over.id) : null
    const dragged = String(e.active.id)
    if (!over || over === dragged) return
    const cur = rowsRef.current
    change(
      over.startsWith(GROUP_PREFIX)
        ? moveToGroup(cur, dragged, Number(over.slice(GROUP_PREFIX.length)) as Group)
        : moveBefore(cur, dragged, over),
    )
  }

  const dropWork = () => {
    setWork(null)
    setRecent(new Set())
    setStale(false)
  }

  const saving$ = useRef(false)
  const save = async (overwrite = false): Promise<boolean> => {
    if (saving$.current) return false
    saving$.current = true
    setSaving(true)
    try {
      if (overwrite) {
        const fresh = await client.fetchQuery({ queryKey: listKey, queryFn: () => getList(id), staleTime: 0 })
        versionRef.current = fresh.version
      }
      if (titleChanged) {
        const sent = titleToSave(titleText, t("ed.common.untitled"))
        versionRef.current = await updateItem(id, versionRef.current, sent, null)
        setSavedTitle(sent)
        setTitleText(sent)
        onLiveTitle(sent)
      }
      if (workRef.current !== null) {
        const toStore = rowsToSave(workRef.current)
        versionRef.current = await setList(id, versionRef.current, toStore)
        client.setQueryData<ListData>(listKey, { rows: toStore, version: versionRef.current })
      }
      dropWork()
      setEditing(false)
      requestAnimationFrame(() => {
        void invalidateKeys(client, "item", id)
        void invalidateKeys(client, "importantItems")
        void invalidateKeys(client, "navBadges")
      })
      return true
    } catch (e) {
      toast(userErrorText(e), "error")
      // Another save came first: what was typed here stays, the stored list
      // is read again, and the user chooses which one to keep.
      if (isVersionConflict(errorMessage(e))) {
        setStale(true)
        void invalidateKeys(client, "listData", id)
      }
      return false
    } finally {
      saving$.current = false
      setSaving(false)
    }
  }

  const discard = () => {
    dropWork()
    setTitleText(savedTitle)
    onLiveTitle(savedTitle)
    setEditing(false)
    void invalidateKeys(client, "listData", id)
  }

  const startEditing = () => setEditing(true)
  const addItem = () => {
    setEditing(true)
    addAfter(null)
  }

  const allMenu = {
    toggles: [
      ...menu.toggles,
      {
        key: "done",
        label: t("ed.list.doneItems"),
        icon: <DoneAllOutlined />,
        on: showDone,
        toggle: () => setShowDone((v) => !v),
      },
    ],
    actions: [
      ...menu.actions,
      ...(doneCount > 0
        ? [
            {
              key: "deleteDone",
              label: t("ed.list.deleteDone", { n: doneCount }),
              icon: <DeleteSweepOutlined />,
              danger: true,
              run: () => setConfirmDelete(true),
            },
          ]
        : []),
      { key: "trash", label: t("ed.common.trash"), icon: <DeleteOutline />, danger: true, run: onTrash },
    ],
  }

  const anyDirty = dirty || titleChanged
  const dragged = dragId ? rows.find((r) => r.id === dragId) : undefined

  return (
    <Paper variant="outlined" sx={{ p: 1, mb: 1.5 }} data-testid="list-editor" data-dirty={anyDirty || undefined}>
      <UnsavedChangesGuard dirty={anyDirty} onSave={() => save()} />
      <Box sx={{ display: "flex", alignItems: "center", gap: 0.5, minHeight: 40 }}>
        {editing ? (
          <InputBase
            fullWidth
            value={titleText}
            placeholder={t("ed.common.untitledPh")}
            inputProps={{ maxLength: TITLE_MAX, "aria-label": t("pg.entity.nameLabel") }}
            startAdornment={
              <InputAdornment position="start">
                <TypeIcon type={type} color="action" />
              </InputAdornment>
            }
            onChange={(e) => {
              setTitleText(e.target.value)
              onLiveTitle(e.target.value)
            }}
            onKeyDown={(e) => {
              if (e.key === "Enter") {
                e.preventDefault()
                ;(e.target as HTMLInputElement).blur()
              }
            }}
            sx={{ flex: 1, fontSize: "1.25rem", fontWeight: 600 }}
          />
        ) : (
          <Box sx={{ flex: 1, minWidth: 0, display: "flex", alignItems: "center", gap: 1 }}>
            <TypeIcon type={type} color="action" />
            {hasImportant(rows) && (
              <Tooltip title={t("ed.list.hasImportant")}>
                <Box
                  data-testid="list-important"
                  sx={{ width: 8, height: 8, borderRadius: "50%", bgcolor: "error.main", flexShrink: 0 }}
                />
              </Tooltip>
            )}
            <Typography
              component="h1"
              data-testid="item-title"
              sx={{ fontSize: "1.25rem", fontWeight: 600, overflowWrap: "anywhere" }}
            >
              {titleText.trim() || t("ed.common.untitled")}
            </Typography>
          </Box>
        )}
        <MoreMenu toggles={allMenu.toggles} actions={allMenu.actions} />
        <HeaderButton label={t("common.edit")} disabled={editing} onClick={startEditing}>
          <EditOutlined fontSize="small" />
        </HeaderButton>
        <HeaderButton label={t("ed.list.addItem")} onClick={addItem}>
          <AddOutlined fontSize="small" />
        </HeaderButton>
        <HeaderButton label={t("common.discard")} disabled={!anyDirty || saving} onClick={discard}>
          <CloseOutlined fontSize="small" />
        </HeaderButton>
        <HeaderButton
          label={t("common.done")}
          disabled={!(anyDirty || editing) || saving}
          onClick={() => {
            if (anyDirty) void save()
            else setEditing(false)
          }}
        >
          {saving ? <CircularProgress size={18} /> : <CheckOutlined fontSize="small" />}
        </HeaderButton>
      </Box>
      {stale && (
        <Alert
          severity="warning"
          sx={{ my: 1 }}
          action={
            <Button color="inherit" size="small" disabled={saving} onClick={() => void save(true)}>
              {t("ed.list.saveAnyway")}
            </Button>
          }
        >
          {t("ed.list.staleNote")}
        </Alert>
      )}
      {data.isPending && <LinearProgress sx={{ my: 1 }} />}
      {data.isError && (
        <Typography color="error" sx={{ my: 1 }}>
          {userErrorText(data.error)}
        </Typography>
      )}
      <DndContext
        sensors={sensors}
        collisionDetection={underPointer}
        onDragStart={onDragStart}
        onDragEnd={onDragEnd}
        onDragCancel={() => setDragId(null)}
        // Entries come and go as the window moves: measure the drop targets throughout a drag.
        measuring={{ droppable: { strategy: MeasuringStrategy.Always } }}
      >
        <SortableContext items={rows.map((r) => r.id)} strategy={verticalListSortingStrategy}>
          <Box
            ref={listRef}
            data-testid="list-entries"
            sx={{ position: "relative" }}
            style={{ height: virtualizer.getTotalSize() }}
            onFocusCapture={(e) => setFocusedId(entryOf(e.target))}
            onBlurCapture={() => setFocusedId(null)}
          >
            {groupSpans(slots, (i) => virtualizer.measurementsCache[i], dragging ? GAP_WHILE_DRAGGING : 0).map(
              (span) => (
                <GroupArea key={span.group} group={span.group} top={span.top - listTop} height={span.height} />
              ),
            )}
            {virtualizer.getVirtualItems().map((v) => (
              <SlotBox
                key={v.key}
                data-index={v.index}
                ref={virtualizer.measureElement}
                style={{ transform: `translateY(${v.start - listTop}px)` }}
              >
                <SlotView
                  slot={slots[v.index]}
                  dragging={dragging}
                  editing={editing}
                  index={indexOf}
                  onChange={onChange}
                  onText={onText}
                  onKey={onKey}
                  onPaste={onPaste}
                  onToTop={onToTop}
                  onStep={onStep}
                  inputRef={inputRef}
                />
              </SlotBox>
            ))}
          </Box>
        </SortableContext>
        <DragOverlay>
          {dragged ? (
            <Paper elevation={3} sx={{ px: 1, py: 0.5 }}>
              <Typography noWrap>{dragged.text || "—"}</Typography>
            </Paper>
          ) : null}
        </DragOverlay>
      </DndContext>
      {!data.isPending && shownCount === 0 && (
        <Typography color="text.secondary" sx={{ px: 1, py: 0.5 }}>
          {doneCount > 0 && !showDone ? t("ed.list.allDone") : t("ed.list.empty")}
        </Typography>
      )}
      <Dialog open={confirmDelete} onClose={() => setConfirmDelete(false)} maxWidth="xs" fullWidth>
        <DialogTitle>{t("ed.list.deleteConfirmTitle")}</DialogTitle>
        <DialogContent>
          <DialogContentText>{t("ed.list.deleteConfirmBody", { n: doneCount })}</DialogContentText>
        </DialogContent>
        <DialogActions>
          <Button variant="outlined" onClick={() => setConfirmDelete(false)}>
            {t("common.cancel")}
          </Button>
          <Button
            variant="contained"
            color="error"
            onClick={() => {
              setConfirmDelete(false)
              change(rowsRef.current.filter((r) => !r.done))
            }}
          >
            {t("common.delete")}
          </Button>
        </DialogActions>
      </Dialog>
    </Paper>
  )
}

/** Another list starts afresh: no working copy, nothing recently checked. */
export default function ListEditor(props: ItemEditorProps) {
  return <ListEditorFor key={props.id} {...props} />
}
