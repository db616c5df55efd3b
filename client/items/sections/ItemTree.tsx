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
import { styled } from "@mui/material/styles"
import { useQuery } from "@tanstack/react-query"
import {
  createContext,
  memo,
  useCallback,
  useContext,
  useEffect,
  useLayoutEffect,
  useMemo,
  useRef,
  useState,
  type ReactNode,
} from "react"
import { useNavigate } from "react-router"
import { BrandSpinner } from "../../components/BrandSpinner"
import { isFolderType, TypeIcon, typeName } from "../../data/itemTypes"
import { LevelIcon, levelName } from "../../components/LevelIcon"
import { isAccessLevel } from "../../data/levels"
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
/** Rows drawn at first; more follow as the list is scrolled towards its end. */
export const FIRST_ROWS = 30
const MORE_ROWS = 60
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

// One style sheet for all rows: rows are plain elements with class names, so
// a long list costs no per-row style work.
const TreeRoot = styled("div")(({ theme }) => ({
  "& .kv-row": {
    display: "flex",
    alignItems: "center",
    gap: theme.spacing(0.5),
    minHeight: 44,
    paddingRight: theme.spacing(0.5),
    borderBottom: `1px solid ${theme.palette.divider}`,
    cursor: "pointer",
    "&:hover": { backgroundColor: theme.palette.action.hover },
    "&:focus-visible": { outline: `2px solid ${theme.palette.primary.main}`, outlineOffset: -2 },
  },
  "& .kv-row[data-dim]": { opacity: 0.6 },
  "& .kv-row[data-dragging]": { opacity: 0.4 },
  "& .kv-row[data-drop-target]": {
    outline: `2px solid ${theme.palette.primary.main}`,
    outlineOffset: -2,
    backgroundColor: theme.palette.action.hover,
  },
  "& .kv-icons": { width: 28, flexShrink: 0, display: "flex", flexDirection: "column", alignItems: "center" },
  "& .kv-level": { fontSize: 12 },
  "& .kv-main": { flex: 1, minWidth: 0, paddingTop: 4, paddingBottom: 4 },
  "& .kv-custom": { flex: 1, minWidth: 0 },
  "& .kv-titleline": { display: "flex", alignItems: "center", minWidth: 0 },
  "& .kv-titlebox": { display: "flex", alignItems: "flex-end", minWidth: 0 },
  "& .kv-title": {
    ...theme.typography.body2,
    display: "-webkit-box",
    WebkitLineClamp: 2,
    WebkitBoxOrient: "vertical",
    overflow: "hidden",
    overflowWrap: "anywhere",
    color: theme.palette.text.primary,
  },
  "& .kv-title[data-untitled]": { color: theme.palette.text.secondary },
  "& .kv-title[data-full]": { display: "block", WebkitLineClamp: "none" },
  "& .kv-more": {
    border: 0,
    background: "none",
    padding: 0,
    marginLeft: 2,
    cursor: "pointer",
    color: theme.palette.primary.main,
    font: "inherit",
    lineHeight: 1.4,
  },
  "& .kv-second": { ...theme.typography.caption, color: theme.palette.text.secondary, display: "block" },
  "& .kv-spacer": { width: 30, flexShrink: 0 },
  "& .kv-links": { display: "inline-flex", alignItems: "center", gap: 2, padding: "0 4px", flexShrink: 0, color: theme.palette.text.disabled },
  "& .kv-links[data-count]": { color: theme.palette.text.secondary },
  "& .kv-handle": {
    display: "inline-flex",
    alignItems: "center",
    justifyContent: "center",
    width: 24,
    alignSelf: "stretch",
    cursor: "grab",
    touchAction: "none",
    color: theme.palette.text.disabled,
    flexShrink: 0,
    "&:hover": { color: theme.palette.text.secondary },
  },
}))

// Width of the list, so that titles are measured again when it changes.
const ListWidth = createContext(0)

function useWidth(ref: React.RefObject<HTMLElement | null>): number {
  const [width, setWidth] = useState(0)
  useLayoutEffect(() => {
    const el = ref.current
    if (!el || typeof ResizeObserver === "undefined") return
    // The rows measured themselves at the first width; only changes matter.
    let last = Math.round(el.getBoundingClientRect().width)
    const ro = new ResizeObserver(([entry]) => {
      if (!entry) return
      const w = Math.round(entry.contentRect.width)
      if (w === last) return
      last = w
      setWidth(w)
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
    <span ref={ref} className="kv-title" data-title data-full={full ? "" : undefined} data-untitled={dim ? "" : undefined}>
      {text}
    </span>
  )
  return (
    <span className="kv-titlebox">
      {clamped && !full ? (
        <Tooltip title={text} enterDelay={400} enterNextDelay={400}>
          {body}
        </Tooltip>
      ) : (
        body
      )}
      {clamped && (
        <button
          type="button"
          className="kv-more"
          aria-label={t("ui.tree.fullTitle")}
          aria-expanded={full}
          onClick={(e) => {
            e.stopPropagation()
            setFull((v) => !v)
          }}
        >
          ...
        </button>
      )}
    </span>
  )
}

/** The level of a row without one, read when its icon is hovered. */
function UnknownLevel({ id }: { id: string }) {
  const { t } = useI18n()
  const [hovered, setHovered] = useState(false)
  const read = useQuery({ ...levelQuery(id), enabled: hovered })
  const title = read.data ? t("misc.ownership.myLevel", { level: levelName(read.data) }) : ""
  return (
    <Tooltip title={title} open={hovered && title !== ""}>
      <PersonOutlined
        className="kv-level"
        data-level-unknown
        onMouseEnter={() => setHovered(true)}
        onMouseLeave={() => setHovered(false)}
        color="disabled"
      />
    </Tooltip>
  )
}

/** The level under the type icon. */
function LevelBadge({ id, level }: { id: string; level: string | null }) {
  if (isAccessLevel(level)) return <LevelIcon level={level} className="kv-level" color="action" />
  return <UnknownLevel id={id} />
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
    <span
      className="kv-links"
      data-links={n ?? ""}
      data-count={n ? "" : undefined}
      onMouseEnter={(e) => setAnchor(e.currentTarget)}
      onMouseLeave={() => setAnchor(null)}
    >
      <LinkOutlined style={{ fontSize: 16 }} />
      {n ? <span className="kv-second">{n}</span> : null}
      {anchor && <NeighbourhoodPopover id={id} anchor={anchor} />}
    </span>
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
    <div
      ref={drag?.setRowRef}
      role="listitem"
      className="kv-row"
      style={{ paddingLeft: 4 + INDENT * depth }}
      data-row={node.id}
      data-type={node.type}
      data-depth={depth}
      data-open={hasChildren ? String(open) : undefined}
      data-drop-target={drag?.outlined ? "true" : undefined}
      data-dragging={drag?.dragging ? "" : undefined}
      data-dim={p.dimmed ? "" : undefined}
      tabIndex={0}
      onClick={() => p.onActivate(p.row)}
      onKeyDown={(e) => {
        if (e.target !== e.currentTarget) return
        if (e.key === "Enter" || e.key === " ") {
          e.preventDefault()
          p.onActivate(p.row)
        } else if (hasChildren && (e.key === "ArrowRight" || e.key === "ArrowLeft")) {
          e.preventDefault()
          p.onToggleOpen(path, e.key === "ArrowRight")
        }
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
          <span className="kv-spacer" />
        ))}
      {custom !== undefined ? (
        <div className="kv-custom">{custom}</div>
      ) : (
        <>
          <span className="kv-icons">
            <TypeIcon type={node.type} fontSize="small" color="action" />
            {p.showLevel && <LevelBadge id={node.id} level={node.my_level} />}
          </span>
          <div className="kv-main">
            <div className="kv-titleline">
              {!folder && <ChangeMarkers id={node.id} />}
              <ClampedTitle text={title} dim={!node.title} />
            </div>
            {p.secondLine && (
              <span className="kv-second" data-second-line>
                {p.secondLine}
              </span>
            )}
          </div>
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
    </div>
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

  const [limit, setLimit] = useState(FIRST_ROWS)
  const drawn = useMemo(() => (rows.length > limit ? rows.slice(0, limit) : rows), [rows, limit])
  const moreRef = useRef<HTMLDivElement>(null)
  const hasMore = rows.length > drawn.length
  useEffect(() => {
    const el = moreRef.current
    if (!hasMore || !el) return
    if (typeof IntersectionObserver === "undefined") {
      setLimit(Number.POSITIVE_INFINITY)
      return
    }
    const io = new IntersectionObserver(
      ([entry]) => {
        if (entry?.isIntersecting) setLimit((n) => n + MORE_ROWS)
      },
      { root: el.closest("[data-scroll-box]"), rootMargin: "0px 0px 400px 0px" },
    )
    io.observe(el)
    return () => io.disconnect()
  }, [hasMore, drawn.length])

  const shownIds = useMemo(() => [...new Set(drawn.map((r) => r.node.id))], [drawn])
  const createdAt = useMemo(() => new Map(drawn.map((r) => [r.node.id, r.node.created_at])), [drawn])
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
      <TreeRoot ref={listRef} role="list" data-item-tree data-rows={rows.length}>
        {drawn.map((row) => {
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
        {hasMore && <div ref={moreRef} data-more-rows style={{ height: 1 }} />}
      </TreeRoot>
    </ListWidth.Provider>
  )
}
