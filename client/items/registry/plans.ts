// The backend calls that links and drops are made of. Descriptors build their
// rows from these; the link and drop consumers run them.
import { isProcedureReady } from "../../data/pendingProcedures"
import type { RpcName } from "../../data/rpcCatalogue"

/** One backend call. */
export interface Step {
  rpc: RpcName
  params: Record<string, unknown>
}

export type LinkStep = Step
export type DropStep = Step

export type LinkPlan =
  /** Calls one after the other; the first failure stops and is reported. */
  | { mode: "steps"; steps: LinkStep[] }
  /** Calls sent at once where only one of them is expected to apply. */
  | { mode: "together"; steps: LinkStep[] }
  /** Nothing can be sent; the dictionary key says why. */
  | { mode: "refused"; messageKey: string }

/** What a dragged or targeted row carries. */
export interface DragItem {
  id: string
  type: string
  /** "" when untitled. */
  title: string
}

export interface DropAction {
  /** Dictionary key of the button text. */
  textKey: string
  /** Placeholder values of the text: the raw titles, quoted when the text is made. */
  names: Record<string, string>
  steps: DropStep[]
}

export const step = (rpc: RpcName, params: Record<string, unknown>): Step => ({ rpc, params })
export const steps = (...list: LinkStep[]): LinkPlan => ({ mode: "steps", steps: list })

export const belongsTo = (item: string, container: string) =>
  step("add_belongs_to", { p_item: item, p_container: container })
export const connect = (a: string, b: string) => step("connect_items", { p_a: a, p_b: b })
export const disconnect = (a: string, b: string) => step("disconnect_items", { p_a: a, p_b: b })
export const linkPlace = (item: string, place: string) => step("link_place", { p_item: item, p_place: place })
export const ensureContact = (contact: string) => step("ensure_contact_item", { p_cd: contact })
export const tagItem = (item: string, name: string) => step("tag_item", { p_item: item, p_name: name, p_color: null })
export const untagItem = (item: string, name: string) => step("untag_item", { p_item: item, p_name: name })

export function dropAction(textKey: string, names: Record<string, string>, ...list: DropStep[]): DropAction[] {
  return [{ textKey, names, steps: list }]
}

/** A tag is addressed by its name: a blank name would tag with nothing, not with this tag. */
export function tagName(name: string | null | undefined): string | null {
  return name && name.trim() !== "" ? name : null
}

/**
 * The plan as the UI may offer it while some procedures are not in the
 * database yet: steps run in order, so one missing call withholds the plan;
 * calls sent together keep those that exist. Null: nothing to offer.
 */
export function offeredPlan(
  plan: LinkPlan | null,
  ready: (rpc: string) => boolean = isProcedureReady,
): LinkPlan | null {
  if (!plan || plan.mode === "refused") return plan
  if (plan.mode === "steps") return plan.steps.every((s) => ready(s.rpc)) ? plan : null
  const kept = plan.steps.filter((s) => ready(s.rpc))
  return kept.length > 0 ? { mode: "together", steps: kept } : null
}

/** Drop actions whose calls all exist. */
export function offeredDropActions(
  actions: readonly DropAction[],
  ready: (rpc: string) => boolean = isProcedureReady,
): DropAction[] {
  return actions.filter((a) => a.steps.every((s) => ready(s.rpc)))
}
