// The inputs every section component takes.
import type { ReactNode } from "react"
import type { TreeNode } from "../../data/trees"
import type { HostRowParts, TreeSelection } from "./ItemTree"

/** The item whose page shows the panel. */
export interface HostRef {
  id: string
  type: string
  name?: string | null
}

/** Rows limited to what is shared with one user, each ending with the share's level. */
export interface AccessView {
  ids: ReadonlySet<string>
  tail: (node: TreeNode) => ReactNode
}

export interface SectionProps {
  home?: boolean
  filter?: string
  host?: HostRef
  pick?: (id: string, type: string) => void
  exclude?: ReadonlySet<string>
  access?: AccessView
  select?: TreeSelection
  /** Position among the cards of the page (orders the chips of empty cards). */
  order?: number
  /** Host mode: relation icons and unlink or link-directly buttons of each row. */
  hostRow?: HostRowParts
}
