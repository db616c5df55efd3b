// The rows of a section list: type and level icons, the clamped title with
// its second line, badges, expansion and, on the pages that allow it, the
// drag handle.
import ExpandLessOutlined from "@mui/icons-material/ExpandLessOutlined"
import ExpandMoreOutlined from "@mui/icons-material/ExpandMoreOutlined"
import LinkOutlined from "@mui/icons-material/LinkOutlined"
import PersonOutlined from "@mui/icons-material/PersonOutlined"
import Box from "@mui/material/Box"
import Checkbox from "@mui/material/Checkbox"
import IconButton from "@mui/material/IconButton"
import Popper from "@mui/material/Popper"
import Paper from "@mui/material/Paper"
import Tooltip from "@mui/material/Tooltip"
import Typography from "@mui/material/Typography"
import { useQuery } from "@tanstack/react-query"
import {
  createContext,
  memo,
  useCallback,
  useContext,
  useLayoutEffect,
  useMemo,
  useRef,
  useState,
  type ReactNode,
} from "react"
import { useNavigate } from "react-router"
import { BrandSpinner } from "../../components/BrandSpinner"
import { isFolderType, TypeIcon, typeName } from "../../data/itemTypes"
import { isAccessLevel, LevelIcon, levelName } from "../../data/levels"
import { levelQuery } from "../../data/queries"
import type { TreeNode } from "../../data/trees"
import { useI18n } from "../../i18n"
import { ChangeMarkers, useMarkerSets } from "./ChangeMarkers"
import { titleClampCache } from "./clampCache"
import { DragHandle, useDropHost, useRowDrag } from "./DropActionHost"
import type { DragItem } from "./dropActions"
import { neighbourhoodQuery, summarise } from "./neighbourhood"
import { foldersHoldingFlagged, totalLinks, type LinkCounts } from "./treeView"
import { useSectionBadges, type BadgeFlags } from "./useSectionBadges"

export interface TreeSelection {
  /** The ids that can be selected; the tree is cut down to them and the folders above them. */
  ids: ReadonlySet<string>
  checked: ReadonlySet<string>
  toggle: (id: string, type: string) => void
}

export interface HostRowParts {
  /** Before the type icon: the relation icons of the row. */
  lead?: (node: TreeNode) => ReactNode
  /** At the end of the row: unlink or link-directly. */
  end?: (node: TreeNode) => ReactNode
}

export interface ItemTreeProps {
  nodes: TreeNode[]
  badges?: BadgeFlags
  pick?: (id: string, type: string) => void
  select?: TreeSelection
  host?: HostRowParts
  exclude?: ReadonlySet<string>
  /** Access mode: what ends each row (level and state of the share). */
  tail?: (node: TreeNode) => ReactNode
  /** A picking box of its own: rows are not dragged. */
  pickBox?: boolean
  expandAll?: boolean
  /** Items of the user's hidden set, drawn dimmed. */
  hidden?: ReadonlySet<string>
  /** A type's own row for its non-folder items; the generic row otherwise. */
  renderRow?: (node: TreeNode, depth: number) => ReactNode | undefined
}

const INDENT = 20
const NO_BADGES: BadgeFlags = { links: false, details: false }
const NOTHING: ReadonlySet<string> = new Set()

interface VisibleRow {
  node: TreeNode
  depth: number
  /** Where this occurrence stands: the same item may stand under several folders. */
  path: string
  folder: boolean
  hasChildren: boolean
  open: boolean
}

/** The rows on screen: roots, and the children of open (or forced open) folders. */
export function visibleRows(
  nodes: readonly TreeNode[],
  isOpen: (path: string) => boolean,
  forced: ReadonlySet<string>,
): VisibleRow[] {
  const out: VisibleRow[] = []
  const walk = (list: readonly TreeNode[], depth: number, prefix: string, trail: ReadonlySet<string>) => {
    for (const node of list) {
      const path = `${prefix}/${node.id}`
      const folder = isFolderType(node.type)
      const hasChildren = node.children.length > 0
      const open = hasChildren && (isOpen(path) || forced.has(node.id))
      out.push({ node, depth, path, folder, hasChildren, open })
      if (open && !trail.has(node.id)) walk(node.children, depth + 1, path, new Set([...trail, node.id]))
    }
  }
  walk(nodes, 0, "", new Set())
  return out
}

// Width of the list, so that titles are measured again when it changes.
const ListWidth = createContext(0)

function useWidth(ref: React.RefObject<HTMLElement | null>): number {
  const [width, setWidth] = useState(0)
  useLayoutEffect(() => {
    const el = ref.current
    if (!el || typeof ResizeObserver === "undefined") return
    const ro = new ResizeObserver(([entry]) => {
      if (entry) setWidth(Math.round(entry.contentRect.width))
    })
    ro.observe(el)
    return () => ro.disconnect()
  }, [ref])
  return width
}

/** A title of at most two lines; "..." shows the rest, and hovering shows it whole. */
export function ClampedTitle({ text, dim }: { text: string; dim?: boolean }) {
  const { t } = useI18n()
  const ref = useRef<HTMLSpanElement>(null)
  const width = useContext(ListWidth)
  const [clamped, setClamped] = useState(false)
  const [full, setFull] = useState(false)
  useLayoutEffect(() => {
    const el = ref.current
    if (!el || full) return
    const w = el.clientWidth
    let c = titleClampCache.get(w, text)
    if (c === undefined) {
      c = el.scrollHeight > el.clientHeight + 1
      titleClampCache.set(w, text, c)
    }
    setClamped(c)
  }, [text, width, full])
  const body = (
    <Typography
      ref={ref}
      component="span"
      variant="body2"
      data-title
      sx={{
        display: full ? "block" : "-webkit-box",
        WebkitLineClamp: full ? "none" : 2,
        WebkitBoxOrient: "vertical",
        overflow: "hidden",
        overflowWrap: "anywhere",
        color: dim ? "text.secondary" : "text.primary",
      }}
    >
      {text}
    </Typography>
  )
  return (
    <Box sx={{ display: "flex", alignItems: "flex-end", minWidth: 0 }}>
      {clamped && !full ? (
        <Tooltip title={text} enterDelay={400} enterNextDelay={400}>
          {body}
        </Tooltip>
      ) : (
        body
      )}
      {clamped && (
        <Box
          component="button"
          type="button"
          aria-label={t("ui.tree.fullTitle")}
          aria-expanded={full}
          onClick={(e) => {
            e.stopPropagation()
            setFull((v) => !v)
          }}
          sx={{ border: 0, background: "none", p: 0, ml: 0.25, cursor: "pointer", color: "primary.main", font: "inherit", lineHeight: 1.4 }}
        >
          ...
        </Box>
      )}
    </Box>
  )
}

/** The level under the type icon; without a level on the row it is read on hover. */
function LevelBadge({ id, level }: { id: string; level: string | null }) {
  const { t } = useI18n()
  const [hovered, setHovered] = useState(false)
  const known = isAccessLevel(level)
  const read = useQuery({ ...levelQuery(id), enabled: hovered && !known })
  if (known) return <LevelIcon level={level} sx={{ fontSize: 12 }} color="action" />
  const title = read.data ? t("misc.ownership.myLevel", { level: levelName(read.data) }) : ""
  return (
    <Tooltip title={title} open={hovered && title !== ""}>
      <PersonOutlined
        data-level-unknown
        onMouseEnter={() => setHovered(true)}
        onMouseLeave={() => setHovered(false)}
        sx={{ fontSize: 12 }}
        color="disabled"
      />
    </Tooltip>
  )
}

function NeighbourhoodPopover({ id, anchor }: { id: string; anchor: HTMLElement }) {
  const { t } = useI18n()
  const read = useQuery(neighbourhoodQuery(id))
  const lines = read.data ? summarise(read.data) : null
  return (
    <Popper open anchorEl={anchor} placement="bottom-end" sx={{ zIndex: 1500, pointerEvents: "none" }}>
      <Paper elevation={4} sx={{ minWidth: 170, p: 1 }} data-neighbourhood>
        {!lines ? (
          <BrandSpinner size={18} />
        ) : lines.length === 0 ? (
          <Typography variant="body2" color="text.secondary">
            {t("misc.connections.noVisible")}
          </Typography>
        ) : (
          lines.map((l) => (
            <Box key={l.type} sx={{ display: "flex", alignItems: "center", gap: 0.75 }}>
              <TypeIcon type={l.type} sx={{ fontSize: 16 }} color="action" />
              <Typography variant="body2" sx={{ flex: 1 }}>
                {typeName(l.type)}
              </Typography>
              {l.up > 0 && <Typography variant="body2">↑{l.up}</Typography>}
              {l.down > 0 && <Typography variant="body2">↓{l.down}</Typography>}
            </Box>
          ))
        )}
      </Paper>
    </Popper>
  )
}

function LinksBadge({ id, counts }: { id: string; counts: LinkCounts | undefined }) {
  const [anchor, setAnchor] = useState<HTMLElement | null>(null)
  const n = counts ? totalLinks(counts[id]) : undefined
  return (
    <Box
      data-links={n ?? ""}
      onMouseEnter={(e) => setAnchor(e.currentTarget)}
      onMouseLeave={() => setAnchor(null)}
      sx={{ display: "inline-flex", alignItems: "center", gap: 0.25, px: 0.5, color: n ? "text.secondary" : "text.disabled", flexShrink: 0 }}
    >
      <LinkOutlined sx={{ fontSize: 16 }} />
      {n ? <Typography variant="caption">{n}</Typography> : null}
      {anchor && <NeighbourhoodPopover id={id} anchor={anchor} />}
    </Box>
  )
}

interface RowProps {
  row: VisibleRow
  mode: "normal" | "pick" | "select" | "access"
  excluded: boolean
  dimmed: boolean
  selectable: boolean
  checked: boolean
  showLevel: boolean
  secondLine: string | null
  links: LinkCounts | undefined
  linksOn: boolean
  drag: boolean
  host?: HostRowParts
  tail?: (node: TreeNode) => ReactNode
  renderRow?: (node: TreeNode, depth: number) => ReactNode | undefined
  onActivate: (row: VisibleRow) => void
  onToggleOpen: (path: string, open: boolean) => void
  onCheck?: (id: string, type: string) => void
}

function RowBody({ p, drag }: { p: RowProps; drag: ReturnType<typeof useRowDrag> | null }) {
  const { t } = useI18n()
  const { node, depth, folder, hasChildren, open, path } = p.row
  const custom = !folder && p.renderRow ? p.renderRow(node, depth) : undefined
  const untitled = t(folder ? "ui.file.folderLabel" : "ui.file.fileLabel")
  const title = node.title ? node.title : untitled
  return (
    <Box
      ref={drag?.setRowRef}
      role="listitem"
      data-row={node.id}
      data-type={node.type}
      data-depth={depth}
      data-open={hasChildren ? String(open) : undefined}
      data-drop-target={drag?.outlined ? "true" : undefined}
      onClick={() => p.onActivate(p.row)}
      sx={{
        display: "flex",
        alignItems: "center",
        gap: 0.5,
        minHeight: 44,
        pl: `${4 + INDENT * depth}px`,
        pr: 0.5,
        borderBottom: 1,
        borderColor: "divider",
        cursor: "pointer",
        opacity: drag?.dragging ? 0.4 : p.dimmed ? 0.6 : 1,
        outline: drag?.outlined ? 2 : 0,
        outlineStyle: "solid",
        outlineColor: "primary.main",
        outlineOffset: -2,
        bgcolor: drag?.outlined ? "action.hover" : undefined,
        "&:hover": { bgcolor: "action.hover" },
      }}
    >
      {p.host?.lead?.(node)}
      {p.mode === "select" &&
        (p.selectable ? (
          <Checkbox
            size="small"
            checked={p.checked}
            onClick={(e) => e.stopPropagation()}
            onChange={() => p.onCheck?.(node.id, node.type)}
            sx={{ p: 0.5, width: 30 }}
          />
        ) : (
          <Box sx={{ width: 30, flexShrink: 0 }} />
        ))}
      {custom !== undefined ? (
        <Box sx={{ flex: 1, minWidth: 0 }}>{custom}</Box>
      ) : (
        <>
          <Box sx={{ width: 28, flexShrink: 0, display: "flex", flexDirection: "column", alignItems: "center" }}>
            <TypeIcon type={node.type} fontSize="small" color="action" />
            {p.showLevel && <LevelBadge id={node.id} level={node.my_level} />}
          </Box>
          <Box sx={{ flex: 1, minWidth: 0, py: 0.5 }}>
            <Box sx={{ display: "flex", alignItems: "center", minWidth: 0 }}>
              {!folder && <ChangeMarkers id={node.id} />}
              <ClampedTitle text={title} dim={!node.title} />
            </Box>
            {p.secondLine && (
              <Typography variant="caption" color="text.secondary" component="div" data-second-line>
                {p.secondLine}
              </Typography>
            )}
          </Box>
        </>
      )}
      {p.linksOn && <LinksBadge id={node.id} counts={p.links} />}
      {p.tail?.(node)}
      {p.host?.end?.(node)}
      {hasChildren && (
        <IconButton
          size="small"
          aria-label={typeName(node.type)}
          aria-expanded={open}
          onClick={(e) => {
            e.stopPropagation()
            p.onToggleOpen(path, !open)
          }}
        >
          {open ? <ExpandLessOutlined fontSize="small" /> : <ExpandMoreOutlined fontSize="small" />}
        </IconButton>
      )}
      {drag && <DragHandle drag={drag} label={t("ui.tree.drag")} />}
    </Box>
  )
}

function DraggableRow({ p }: { p: RowProps }) {
  const item: DragItem = { id: p.row.node.id, type: p.row.node.type, title: p.row.node.title ?? "" }
  const drag = useRowDrag(item)
  return <RowBody p={p} drag={drag} />
}

const Row = memo(function Row(p: RowProps) {
  return p.drag ? <DraggableRow p={p} /> : <RowBody p={p} drag={null} />
})

/** The list of rows of a folder section (and the generic list of the other sections). */
export function ItemTree({
  nodes,
  badges = NO_BADGES,
  pick,
  select,
  host,
  exclude = NOTHING,
  tail,
  pickBox = false,
  expandAll = false,
  hidden = NOTHING,
  renderRow,
}: ItemTreeProps) {
  const navigate = useNavigate()
  const dropHost = useDropHost()
  const markers = useMarkerSets()
  const listRef = useRef<HTMLDivElement>(null)
  const width = useWidth(listRef)
  const [openState, setOpenState] = useState<ReadonlyMap<string, boolean>>(new Map())

  const mode: RowProps["mode"] = select ? "select" : tail ? "access" : pick ? "pick" : "normal"
  const allOpen = expandAll || mode === "select" || mode === "access"
  const canDrag = dropHost !== null && mode === "normal" && !pickBox

  const flagged = useMemo(() => {
    if (!markers) return NOTHING
    if (markers.important.size === 0) return markers.changed
    if (markers.changed.size === 0) return markers.important
    return new Set([...markers.important, ...markers.changed])
  }, [markers])
  const forced = useMemo(() => foldersHoldingFlagged(nodes, flagged), [nodes, flagged])
  const rows = useMemo(
    () => visibleRows(nodes, (path) => openState.get(path) ?? allOpen, forced),
    [nodes, openState, allOpen, forced],
  )

  const shownIds = useMemo(() => [...new Set(rows.map((r) => r.node.id))], [rows])
  const createdAt = useMemo(() => new Map(rows.map((r) => [r.node.id, r.node.created_at])), [rows])
  const { links, detailsLine } = useSectionBadges(shownIds, createdAt, badges)

  const onToggleOpen = useCallback((path: string, open: boolean) => {
    setOpenState((prev) => new Map(prev).set(path, open))
  }, [])

  const onActivate = useCallback(
    (row: VisibleRow) => {
      const { node, folder, hasChildren, open, path } = row
      const toggle = () => hasChildren && onToggleOpen(path, !open)
      if (pick && exclude.has(node.id)) {
        if (folder) toggle()
        return
      }
      if (select) {
        if (folder) toggle()
        else if (select.ids.has(node.id)) select.toggle(node.id, node.type)
        return
      }
      if (pick) {
        pick(node.id, node.type)
        return
      }
      navigate(`/item/${node.id}`)
    },
    [pick, exclude, select, navigate, onToggleOpen],
  )

  const { t } = useI18n()
  const alreadyAdded = t("sec.common.alreadyAdded")

  return (
    <ListWidth.Provider value={width}>
      <Box ref={listRef} role="list" data-item-tree>
        {rows.map((row) => {
          const excluded = !!pick && exclude.has(row.node.id)
          const selectable = !!select && select.ids.has(row.node.id)
          return (
            <Row
              key={row.path}
              row={row}
              mode={mode}
              excluded={excluded}
              dimmed={excluded || hidden.has(row.node.id) || (!!select && !selectable)}
              selectable={selectable}
              checked={!!select && select.checked.has(row.node.id)}
              showLevel={mode !== "pick" && mode !== "select"}
              secondLine={excluded ? alreadyAdded : detailsLine(row.node.id)}
              links={links}
              linksOn={badges.links}
              drag={canDrag}
              host={host}
              tail={tail}
              renderRow={renderRow}
              onActivate={onActivate}
              onToggleOpen={onToggleOpen}
              onCheck={select?.toggle}
            />
          )
        })}
      </Box>
    </ListWidth.Provider>
  )
}
