// Which rows of a tree are on screen, given which folders are open.
import { isFolderType } from "../../data/itemTypes"
import type { TreeNode } from "../../data/trees"

export interface VisibleRow {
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
      // An item that contains itself further up is shown but not opened again.
      if (open && !trail.has(node.id)) walk(node.children, depth + 1, path, new Set([...trail, node.id]))
    }
  }
  walk(nodes, 0, "", new Set())
  return out
}
