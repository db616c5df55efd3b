// One row of an item tree: the row itself with its keyboard and click
// handling, the check box of select mode, icons, title and second line.
import ExpandLessOutlined from "@mui/icons-material/ExpandLessOutlined"
import ExpandMoreOutlined from "@mui/icons-material/ExpandMoreOutlined"
import Checkbox from "@mui/material/Checkbox"
import IconButton from "@mui/material/IconButton"
import { memo, type ReactNode } from "react"
import { typeName } from "../registry/typeNames"
import { TypeIcon } from "../registry/TypeIcon"
import type { TreeNode } from "../../data/trees"
import { useI18n } from "../../i18n"
import { ChangeMarkers } from "./ChangeMarkers"
import { ClampedTitle } from "./ClampedTitle"
import { DragHandle, useRowDrag } from "./DropActionHost"
import type { DragItem } from "./dropActions"
import { LevelBadge, LinksBadge } from "./RowBadges"
import type { LinkCounts } from "./treeView"
import type { VisibleRow } from "./visibleRows"

const INDENT = 20

export interface HostRowParts {
  /** Before the type icon: the relation icons of the row. */
  lead?: (node: TreeNode) => ReactNode
  /** At the end of the row: unlink or link-directly. */
  end?: (node: TreeNode) => ReactNode
}

export interface RowProps {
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
  renderRow?: (node: TreeNode, depth: number, secondLine: string | null) => ReactNode | undefined
  onActivate: (row: VisibleRow) => void
  onToggleOpen: (path: string, open: boolean) => void
  onCheck?: (id: string, type: string) => void
}

function RowBody({ p, drag }: { p: RowProps; drag: ReturnType<typeof useRowDrag> | null }) {
  const { t } = useI18n()
  const { node, depth, folder, hasChildren, open, path } = p.row
  const custom = !folder && p.renderRow ? p.renderRow(node, depth, p.secondLine) : undefined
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
            <TypeIcon type={node.type} chosen={node.icon} fontSize="small" color="action" />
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

/** A row of the tree; rows the tree may drag take part in dragging. */
export const ItemRow = memo(function ItemRow(p: RowProps) {
  return p.drag ? <DraggableRow p={p} /> : <RowBody p={p} drag={null} />
})
