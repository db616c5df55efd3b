// Which backend calls link an item to a panel's host, and which remove such a
// link again. Each type's descriptor holds its panel's rows; these functions
// find the row that decides and only plan the calls; runLinkPlan sends them.
import { callRpcValue } from "../../data/rpc"
import type { RpcName } from "../../data/rpcCatalogue"
import type { TreeRow } from "../../data/trees"
import { t } from "../../i18n"
import { itemTypeOf, tagName, type LinkContext, type LinkPlan, type LinkRows, type LinkStep } from "../registry"
import type { RowRelation } from "./relationList"

export type { LinkPlan, LinkStep } from "../registry"
export { unlinkByKind } from "../registry/rows"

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

/** What the add dialog hands to the panel's section in picker mode. */
export interface PickerProps {
  pick: (id: string, type: string) => void
  exclude: ReadonlySet<string>
}

/** A type whose panel has add and unlink rows. */
export type LinkPanel = string

function rowsOf(panel: string): LinkRows | null {
  return itemTypeOf(panel)?.links ?? null
}

export function isLinkPanel(type: string): type is LinkPanel {
  return rowsOf(type) !== null
}

function context(host: LinkHost, item: LinkItem): LinkContext {
  return { host, item, hostTag: host.type === "tag" ? tagName(host.name) : null }
}

/**
 * How picking `item` in the add dialog of a panel on `host` links it; null
 * when the panel offers no add on that host.
 */
export function attachRule(panel: LinkPanel, host: LinkHost, item: LinkItem): LinkPlan | null {
  const rows = rowsOf(panel)
  if (!rows) return null
  const row = rows.attach.find((r) => r.hosts === "any" || r.hosts.includes(host.type))
  return row ? row.plan(context(host, item)) : null
}

/** Whether a panel on this host has an add button at all. */
export function canAttach(panel: LinkPanel, host: LinkHost): boolean {
  // The files panel links files and folders alike; a file stands for both.
  const probe: LinkItem = { id: "", type: panel, title: "probe" }
  return attachRule(panel, host, probe) !== null
}

/**
 * How the unlink button of a row removes the relation `rel` between the row
 * and the panel's host; null when the panel offers no unlink for it.
 */
export function unlinkRule(panel: LinkPanel, host: LinkHost, row: LinkItem, rel: RowRelation): LinkPlan | null {
  // A reference in a note's text goes with the text, not with a button.
  if (rel.kind === "embedded_in") return null
  return rowsOf(panel)?.unlink(context(host, row), rel) ?? null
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
  if (failed.length === results.length && failed.length > 0) throw failed[0].reason
}

/** What the add dialog shows as already added: the host, the linked rows, and for projects, spaces and tasks all their rows. */
export function alreadyLinked(panel: string, host: string, rows: readonly TreeRow[]): ReadonlySet<string> {
  const ids = new Set<string>([host])
  const all = panel === "project" || panel === "space" || panel === "task"
  for (const r of rows) if (all || r.rel_kind) ids.add(r.id)
  return ids
}
