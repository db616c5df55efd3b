// What the files card shows on an item page, and which files send mode has
// chosen: the rules that differ from the other folder sections.
import type { TreeNode } from "../../data/trees"
import { flattenTree, reduceToIds } from "../../items/sections/treeView"

/** On a folder's page the panel starts with the contents of its subfolders; elsewhere with what is linked. */
export function descendantsAtFirst(hostType: string | undefined): boolean {
  return hostType === undefined || hostType === "folder"
}

/**
 * The host tree with descendants off on a page that is not a folder's: an
 * entry stays when it is linked to the host, or when it is a folder still
 * holding something after the cut, so a linked folder shows only those of its
 * contents that are linked to the host too.
 */
export function linkedToHost(tree: readonly TreeNode[]): TreeNode[] {
  const linked = new Set(
    flattenTree(tree)
      .filter((n) => n.rel_kind != null)
      .map((n) => n.id),
  )
  return reduceToIds(tree, linked)
}

/** Folder button state in send mode: its direct files all, some or none chosen, or it has none. */
export type FolderPick = "all" | "some" | "none" | "empty"

export function directFiles(folder: TreeNode): string[] {
  return folder.children.filter((c) => c.type === "file").map((c) => c.id)
}

export function folderPick(folder: TreeNode, chosen: ReadonlySet<string>): FolderPick {
  const files = directFiles(folder)
  if (files.length === 0) return "empty"
  const n = files.filter((id) => chosen.has(id)).length
  return n === files.length ? "all" : n === 0 ? "none" : "some"
}

/** The folder button: chooses the folder's direct files, or lets them go when all were chosen. */
export function toggleFolderFiles(folder: TreeNode, chosen: ReadonlySet<string>): Set<string> {
  const files = directFiles(folder)
  const next = new Set(chosen)
  if (folderPick(folder, chosen) === "all") for (const id of files) next.delete(id)
  else for (const id of files) next.add(id)
  return next
}
