// Building blocks the descriptors share: tree reads, sort lists, the link rows
// of panels that hold their items in folders, and the create dialog.
import { lazy } from "react"
import type { SectionKeys } from "../../data/queryKeys"
import type { RpcName } from "../../data/rpcCatalogue"
import type { SortField } from "../sections/treeView"
import type { AttachRow, CreateDialogProps, LinkContext, PanelTexts, SectionRead } from "./itemType"
import type { ComponentType } from "react"
import { belongsTo, connect, disconnect, steps, tagItem, untagItem, type LinkPlan } from "./plans"
import type { RowRelation } from "../links/relationList"

/** A tree read: the same procedure with and without `p_host`. */
export function treeRead(rpc: RpcName, keys: SectionKeys, alsoStale?: SectionRead["alsoStale"]): SectionRead {
  return { rpc, hostRpc: rpc, keys, alsoStale }
}

export const BY_NAME: readonly SortField[] = ["name", "created", "updated"]
export const BY_DATE: readonly SortField[] = ["created", "updated", "name"]

/** The plain name dialog, loaded when a section first creates something. */
export const NameCreateDialog = lazy(async () => {
  const m = await import("../sections/AddDialog")
  return { default: m.NameDialog as ComponentType<CreateDialogProps> }
})

export function tagHostRow(): AttachRow {
  return { hosts: ["tag"], plan: (c) => (c.hostTag ? steps(tagItem(c.item.id, c.hostTag)) : null) }
}

/** Notes, lists and mail: held by containers and their own folders, tagged on a tag, connected elsewhere. */
export function folderPanelAttach(panel: string): AttachRow[] {
  return [
    { hosts: ["project", "space", "task", `${panel}_folder`], plan: (c) => steps(belongsTo(c.item.id, c.host.id)) },
    { hosts: [panel], plan: () => null },
    tagHostRow(),
    { hosts: "any", plan: (c) => steps(connect(c.host.id, c.item.id)) },
  ]
}

/** Removes a link by its kind; kinds without an operation of their own fail here without a call. */
export function unlinkByKind(item: string, host: string, kind: string): LinkPlan {
  switch (kind) {
    case "located_at":
      return steps({ rpc: "unlink_place", params: { p_item: item, p_place: host } })
    case "belongs_to":
      return steps({ rpc: "remove_belongs_to", params: { p_item: item, p_container: host } })
    case "attached_to":
      return steps({ rpc: "detach_file", params: { p_file: item, p_item: host } })
    default:
      // i18n-keys: misc.err.cannotUnlinkHere
      return { mode: "refused", messageKey: "misc.err.cannotUnlinkHere" }
  }
}

/**
 * A link of a kind that ties a "from" end to a "to" end, removed whichever
 * side the row stands on: a row holding the host (dir "in") is the "to" end.
 */
export function byDirection(row: string, host: string, rel: RowRelation): LinkPlan {
  return rel.dir === "in" ? unlinkByKind(host, row, rel.kind) : unlinkByKind(row, host, rel.kind)
}

export function untagFromHost(c: LinkContext): LinkPlan | null {
  return c.hostTag ? steps(untagItem(c.item.id, c.hostTag)) : null
}

/** Notes, lists, mail and places: connections, containers, places and attachments. */
export function folderPanelUnlink(panel: string) {
  return (c: LinkContext, rel: RowRelation): LinkPlan | null => {
    const H = c.host.id
    const P = c.item.id
    const K = rel.kind
    if (K === "connected_to") return steps(disconnect(H, P))
    if (c.host.type === panel) return null
    if (c.host.type === "tag") return untagFromHost(c)
    if (K === "belongs_to" || K === "located_at" || K === "attached_to") return byDirection(P, H, rel)
    // A note attached to an event is undone as an attachment; other ties are connections.
    return steps(disconnect(H, P))
  }
}

/** The texts of a panel's add and unlink dialogs, under `sec.<ns>`. */
export function panelTexts(ns: string, add: string, fallback: string): PanelTexts {
  return {
    add: `sec.${ns}.${add}`,
    addTo: `sec.${ns}.addTo`,
    unlinkTitle: `sec.${ns}.unlinkTitle`,
    unlinkConfirm: `sec.${ns}.unlinkConfirm`,
    fallback: `sec.${ns}.${fallback}`,
    unlinkButton: "sec.common.unlink",
  }
}
