// A section's list of item rows: which rows are open, how many are drawn
// (a first screenful, more as the list scrolls), and what a row does when
// activated in each mode (open, pick, select).
import { useCallback, useEffect, useMemo, useRef, useState, type ReactNode } from "react"
import { useNavigate } from "react-router"
import type { TreeNode } from "../../data/trees"
import { useI18n } from "../../i18n"
import { useMarkerSets } from "./ChangeMarkers"
import { ListWidth, useWidthChanges } from "./ClampedTitle"
import { useDropHost } from "./DropActionHost"
import { ItemRow, type HostRowParts, type RowProps } from "./ItemRow"
import { TreeRoot } from "./treeStyles"
import { foldersHoldingFlagged } from "./treeView"
import { useSectionBadges, type BadgeFlags } from "./useSectionBadges"
import { visibleRows, type VisibleRow } from "./visibleRows"

export type { HostRowParts } from "./ItemRow"

export interface TreeSelection {
  /** The ids that can be selected; the tree is cut down to them and the folders above them. */
  ids: ReadonlySet<string>
  checked: ReadonlySet<string>
  toggle: (id: string, type: string) => void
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
  renderRow?: (node: TreeNode, depth: number, secondLine: string | null) => ReactNode | undefined
}

/**
 * Rows drawn at first; more follow as the list is scrolled towards its end.
 * Enough to fill a home card's box and the distance below it at which more
 * are drawn, so that a card does not draw twice as it opens.
 */
export const FIRST_ROWS = 20
const MORE_ROWS = 60
/** How far below the box's end (px) the end of the drawn rows starts the next ones. */
const MORE_AHEAD = 300
const NO_BADGES: BadgeFlags = { links: false, details: false }
const NOTHING: ReadonlySet<string> = new Set()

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
  const width = useWidthChanges(listRef)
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
      { root: el.closest("[data-scroll-box]"), rootMargin: `0px 0px ${MORE_AHEAD}px 0px` },
    )
    io.observe(el)
    return () => io.disconnect()
  }, [hasMore, drawn.length])

  const shownIds = useMemo(() => [...new Set(drawn.map((r) => r.node.id))], [drawn])
  const createdAt = useMemo(() => new Map(drawn.map((r) => [r.node.id, r.node.created_at])), [drawn])
  const projectIds = useMemo(
    () => [...new Set(drawn.filter((r) => r.node.type === "project").map((r) => r.node.id))].sort(),
    [drawn],
  )
  const { links, detailsLine } = useSectionBadges(shownIds, createdAt, badges, projectIds)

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
      void navigate(`/item/${node.id}`)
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
            <ItemRow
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
