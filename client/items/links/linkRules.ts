// Which backend calls link an item to a panel's host, and which remove such a
// link again, for each pair of panel type and host type. The rules only plan
// the calls; runLinkPlan sends them.
import { callRpcValue } from "../../data/rpc"
import { t } from "../../i18n"
import type { RpcName } from "../../data/rpcCatalogue"
import type { TreeRow } from "../../data/trees"
import type { RowRelation } from "./relationList"

/** The item whose page shows the panel. */
export interface LinkHost {
  id: string
  type: string
  name?: string | null
}

/** A picked item or a row of the panel. */
export interface LinkItem {
  id: string
  type: string
  title?: string | null
}

export interface LinkStep {
  rpc: RpcName
  params: Record<string, unknown>
}

export type LinkPlan =
  /** Calls one after the other; the first failure stops and is reported. */
  | { mode: "steps"; steps: LinkStep[] }
  /** Calls sent at once where only one of them is expected to apply. */
  | { mode: "together"; steps: LinkStep[] }
  /** Nothing can be sent; the dictionary key says why. */
  | { mode: "refused"; messageKey: string }

/** The panels whose add and unlink follow these rules. */
export const LINK_PANELS = ["note", "list", "mail", "place", "contact", "file", "chat", "project", "space", "tag"] as const
export type LinkPanel = (typeof LINK_PANELS)[number]

export function isLinkPanel(type: string): type is LinkPanel {
  return (LINK_PANELS as readonly string[]).includes(type)
}

const step = (rpc: RpcName, params: Record<string, unknown>): LinkStep => ({ rpc, params })
const steps = (...list: LinkStep[]): LinkPlan => ({ mode: "steps", steps: list })

const belongsTo = (item: string, container: string) => step("add_belongs_to", { p_item: item, p_container: container })
const connect = (a: string, b: string) => step("connect_items", { p_a: a, p_b: b })
const disconnect = (a: string, b: string) => step("disconnect_items", { p_a: a, p_b: b })
const linkPlace = (item: string, place: string) => step("link_place", { p_item: item, p_place: place })
const ensureContact = (contact: string) => step("ensure_contact_item", { p_cd: contact })
const tagItem = (item: string, name: string) => step("tag_item", { p_item: item, p_name: name, p_color: null })
const untagItem = (item: string, name: string) => step("untag_item", { p_item: item, p_name: name })

/** A tag is addressed by its name: a blank name would tag with nothing, not with this tag. */
function tagName(name: string | null | undefined): string | null {
  return name && name.trim() !== "" ? name : null
}

/** Host types that hold the panel's items as a container, per panel with folders of its own. */
const CONTAINER_HOSTS: Partial<Record<LinkPanel, readonly string[]>> = {
  note: ["project", "space", "task", "note_folder"],
  list: ["project", "space", "task", "list_folder"],
  mail: ["project", "space", "task", "mail_folder"],
}

const PLACE_USERS = ["task", "project", "space", "event", "contact"]
const INTO_PROJECT = ["contact", "event", "note", "mail", "file", "folder", "chat"]

/**
 * How picking `item` in the add dialog of a panel on `host` links it; null
 * when the panel offers no add on that host.
 */
export function attachRule(panel: LinkPanel, host: LinkHost, item: LinkItem): LinkPlan | null {
  const H = host.id
  const P = item.id
  const hostTag = host.type === "tag" ? tagName(host.name) : null
  switch (panel) {
    case "note":
    case "list":
    case "mail": {
      if (CONTAINER_HOSTS[panel]!.includes(host.type)) return steps(belongsTo(P, H))
      if (host.type === panel) return null
      if (host.type === "tag") return hostTag ? steps(tagItem(P, hostTag)) : null
      return steps(connect(H, P))
    }
    case "place": {
      if (host.type === "place_folder") return steps(belongsTo(P, H))
      if (PLACE_USERS.includes(host.type)) return steps(linkPlace(H, P))
      if (host.type === "place") return null
      if (host.type === "tag") return hostTag ? steps(tagItem(P, hostTag)) : null
      return steps(connect(H, P))
    }
    case "contact": {
      switch (host.type) {
        case "contact":
          return null
        case "event":
          return steps(ensureContact(P), step("add_attendee", { p_event: H, p_contact: P }))
        case "place":
          return steps(ensureContact(P), linkPlace(P, H))
        case "contact_folder":
          return steps(ensureContact(P), belongsTo(P, H))
        case "tag":
          return hostTag ? steps(ensureContact(P), tagItem(P, hostTag)) : null
        default:
          return steps(ensureContact(P), connect(H, P))
      }
    }
    case "file": {
      if (["folder", "project", "space"].includes(host.type)) return steps(belongsTo(P, H))
      if (host.type === "mail") {
        return item.type === "file" ? steps(step("attach_file", { p_file: P, p_item: H })) : steps(connect(P, H))
      }
      if (host.type === "file") return null
      return steps(connect(P, H))
    }
    case "chat": {
      if (host.type === "chat") return null
      if (["chat_folder", "project", "space"].includes(host.type)) return steps(belongsTo(P, H))
      return steps(connect(H, P))
    }
    case "project": {
      if (host.type === "project" || host.type === "space") return steps(belongsTo(P, H))
      if (host.type === "task") return steps(step("propose_task_anchor", { p_task: H, p_anchor: P }))
      if (INTO_PROJECT.includes(host.type)) return steps(belongsTo(H, P))
      if (host.type === "place") return steps(linkPlace(P, H))
      if (host.type === "tag") return hostTag ? steps(tagItem(P, hostTag)) : null
      return steps(connect(H, P))
    }
    case "space": {
      if (host.type === "space") return steps(belongsTo(P, H))
      if (host.type === "tag") return hostTag ? steps(tagItem(P, hostTag)) : null
      return steps(belongsTo(H, P))
    }
    case "tag": {
      const name = tagName(item.title)
      return name ? steps(tagItem(H, name)) : null
    }
  }
}

/** Whether a panel on this host has an add button at all. */
export function canAttach(panel: LinkPanel, host: LinkHost): boolean {
  // The files panel links files and folders alike; a file stands for both.
  const probe: LinkItem = { id: "", type: panel === "file" ? "file" : panel, title: "probe" }
  return attachRule(panel, host, probe) !== null
}

/** Removes a link by its kind; kinds without an operation of their own fail here without a call. */
export function unlinkByKind(item: string, host: string, kind: string): LinkPlan {
  switch (kind) {
    case "located_at":
      return steps(step("unlink_place", { p_item: item, p_place: host }))
    case "belongs_to":
      return steps(step("remove_belongs_to", { p_item: item, p_container: host }))
    case "attached_to":
      return steps(step("detach_file", { p_file: item, p_item: host }))
    default:
      // i18n-keys: misc.err.cannotUnlinkHere
      return { mode: "refused", messageKey: "misc.err.cannotUnlinkHere" }
  }
}

/**
 * A link of a kind that ties a "from" end to a "to" end, removed whichever
 * side the row stands on: a row holding the host (dir "in") is the "to" end.
 */
function byDirection(row: string, host: string, rel: RowRelation): LinkPlan {
  return rel.dir === "in" ? unlinkByKind(host, row, rel.kind) : unlinkByKind(row, host, rel.kind)
}

/**
 * How the unlink button of a row removes the relation `rel` between the row
 * and the panel's host; null when the panel offers no unlink for it.
 */
export function unlinkRule(panel: LinkPanel, host: LinkHost, row: LinkItem, rel: RowRelation): LinkPlan | null {
  const H = host.id
  const P = row.id
  const K = rel.kind
  if (K === "embedded_in") return null
  const hostTag = host.type === "tag" ? tagName(host.name) : null
  const untagFromHost = (): LinkPlan | null => (hostTag ? steps(untagItem(P, hostTag)) : null)

  switch (panel) {
    case "note":
    case "list":
    case "mail":
    case "place": {
      if (K === "connected_to") return steps(disconnect(H, P))
      if (host.type === panel) return null
      if (host.type === "tag") return untagFromHost()
      if (K === "belongs_to" || K === "located_at" || K === "attached_to") return byDirection(P, H, rel)
      // A note attached to an event is undone as an attachment; other ties are connections.
      return steps(disconnect(H, P))
    }
    case "contact": {
      switch (K) {
        case "attending":
          return steps(step("remove_attendee", { p_event: H, p_contact: P }))
        case "located_at":
        case "belongs_to":
          return byDirection(P, H, rel)
        case "tagged":
          return host.type === "tag" ? untagFromHost() : steps(disconnect(H, P))
        default:
          return steps(disconnect(H, P))
      }
    }
    case "file": {
      if (K === "connected_to") return steps(disconnect(P, H))
      // The folder that holds the host: only taking the host out of it undoes that.
      if (K === "belongs_to" && rel.dir === "in") return unlinkByKind(H, P, K)
      return {
        mode: "together",
        steps: [
          step("remove_belongs_to", { p_item: P, p_container: H }),
          step("detach_file", { p_file: P, p_item: H }),
        ],
      }
    }
    case "chat": {
      if (host.type === "chat") return null
      if (K === "belongs_to") return byDirection(P, H, rel)
      return steps(disconnect(H, P))
    }
    case "project": {
      if (K === "connected_to") return steps(disconnect(H, P))
      if (host.type === "task" && K === "belongs_to") {
        const anchor = { p_task: H, p_anchor: P }
        return steps(step("request_task_detach", anchor), step("finalize_task_detach", anchor))
      }
      if (host.type === "tag") return untagFromHost()
      if (K === "belongs_to" || K === "located_at") return byDirection(P, H, rel)
      return unlinkByKind(P, H, K)
    }
    case "space": {
      if (K === "connected_to") return steps(disconnect(H, P))
      if (host.type === "tag") return untagFromHost()
      if (K === "belongs_to") return byDirection(P, H, rel)
      return unlinkByKind(P, H, K)
    }
    case "tag": {
      const name = tagName(row.title)
      return name ? steps(untagItem(H, name)) : null
    }
  }
}

export type StepSender = (step: LinkStep) => Promise<unknown>

const sendStep: StepSender = (s) =>
  (callRpcValue as (name: RpcName, params: Record<string, unknown>) => Promise<unknown>)(s.rpc, s.params)

/**
 * Sends the calls of a plan. Steps stop at the first failure. Calls sent
 * together may fail one by one (only one of them applies to the link), but
 * when every one of them failed the unlink did not happen and says so.
 */
export async function runLinkPlan(plan: LinkPlan, send: StepSender = sendStep): Promise<void> {
  // Thrown like a backend error, so the dialog shows it the same way.
  if (plan.mode === "refused") throw { message: t(plan.messageKey) }
  if (plan.mode === "steps") {
    for (const s of plan.steps) await send(s)
    return
  }
  const results = await Promise.allSettled(plan.steps.map((s) => send(s)))
  const failed = results.filter((r): r is PromiseRejectedResult => r.status === "rejected")
  if (failed.length === results.length && failed.length > 0) throw failed[0]!.reason
}

/** What the add dialog shows as already added: the host, the linked rows, and for projects and spaces all their rows. */
export function alreadyLinked(panel: string, host: string, rows: readonly TreeRow[]): ReadonlySet<string> {
  const ids = new Set<string>([host])
  const all = panel === "project" || panel === "space"
  for (const r of rows) if (all || r.rel_kind) ids.add(r.id)
  return ids
}
