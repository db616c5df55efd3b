// What dropping one item onto another can do. Each type's descriptor holds
// its rows of the drop table; the rows are tried by rank and the first that
// applies decides; every row yields at most one action.
import { callRpc } from "../../data/rpc"
import type { RpcName } from "../../data/rpcCatalogue"
import { dropRows, offeredDropActions, type DragItem, type DropAction, type DropStep } from "../registry"

export type { DragItem, DropAction, DropStep } from "../registry"

function matches(types: readonly string[] | "any", type: string): boolean {
  return types === "any" || types.includes(type)
}

/** The actions the drop table gives for dropping source onto target (empty: nothing happens). */
export function dropActions(source: DragItem, target: DragItem): DropAction[] {
  // Onto itself: nothing.
  if (source.id === target.id) return []
  for (const row of dropRows()) {
    if (!matches(row.sources, source.type) || !matches(row.targets, target.type)) continue
    const actions = row.plan(source, target)
    if (actions) return actions
  }
  return []
}

/** The actions offered to the user: those whose procedures all exist. */
export function offeredDrops(source: DragItem, target: DragItem): DropAction[] {
  return offeredDropActions(dropActions(source, target))
}

/** A title as drop texts show it: in guillemets, "(untitled)" when empty. */
export function quotedTitle(title: string, untitled: string): string {
  return `«${title.trim() === "" ? untitled : title}»`
}

// i18n-keys: misc.dnd.*
/** The button text of an action. */
export function dropActionText(a: DropAction, t: (key: string, values?: Record<string, string>) => string): string {
  const untitled = t("misc.noTitle")
  const values: Record<string, string> = {}
  for (const [k, v] of Object.entries(a.names)) values[k] = quotedTitle(v, untitled)
  return t(a.textKey, values)
}

export type StepRunner = (step: DropStep) => Promise<void>

const sendStep: StepRunner = (step) =>
  (callRpc as (name: RpcName, params: Record<string, unknown>) => Promise<void>)(step.rpc, step.params)

/**
 * Runs the calls of an action in order and stops at the first failure; calls
 * already made stay made (nothing is rolled back).
 */
export async function runDropAction(a: DropAction, run: StepRunner = sendStep): Promise<void> {
  for (const step of a.steps) await run(step)
}
