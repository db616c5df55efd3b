// What dropping one item onto another can do. The rules are tried in order
// and the first that applies decides; every rule yields at most one action.
import { callRpc } from "../../data/rpc"
import type { RpcName } from "../../data/rpcCatalogue"

/** What a dragged or targeted row carries. */
export interface DragItem {
  id: string
  type: string
  /** "" when untitled. */
  title: string
}

/** One backend call of an action; the calls of an action run one after the other. */
export interface DropStep {
  rpc: RpcName
  params: Record<string, unknown>
}

export interface DropAction {
  /** Dictionary key of the button text. */
  textKey: string
  /** Placeholder values of the text: the raw titles, quoted when the text is made. */
  names: Record<string, string>
  steps: DropStep[]
}

const belongs = (item: string, container: string): DropStep => ({
  rpc: "add_belongs_to",
  params: { p_item: item, p_container: container },
})

const ensureContact = (contact: string): DropStep => ({ rpc: "ensure_contact_item", params: { p_cd: contact } })

function action(textKey: string, names: Record<string, string>, ...steps: DropStep[]): DropAction[] {
  return [{ textKey, names, steps }]
}

const NEST_TARGETS = new Set(["project", "space", "task"])
const PLACE_PARTNERS = new Set(["task", "project", "space", "event"])

/** The actions offered for dropping source onto target (empty: nothing happens). */
export function dropActions(source: DragItem, target: DragItem): DropAction[] {
  const s = source.type
  const g = target.type
  const src = source.title
  const tgt = target.title

  // 1. onto itself
  if (source.id === target.id) return []

  // 2. into a typed folder: only its own kind of item, or a folder of the same kind
  if (g.endsWith("_folder")) {
    const base = g.slice(0, -"_folder".length)
    if (s === base || s === g) return action("misc.dnd.nestInFolder", { src, tgt }, belongs(source.id, target.id))
    return []
  }

  // 3. a file onto anything but files: attached to a mail, linked otherwise
  if (s === "file" && g !== "file" && g !== "folder") {
    if (g === "mail") {
      return action("misc.dnd.attachFile", { src, tgt }, { rpc: "attach_file", params: { p_file: source.id, p_item: target.id } })
    }
    return action("misc.dnd.link", { src, tgt }, { rpc: "connect_items", params: { p_a: source.id, p_b: target.id } })
  }

  // 4. a place and something that happens somewhere, either way round
  if ((s === "place" && PLACE_PARTNERS.has(g)) || (g === "place" && PLACE_PARTNERS.has(s))) {
    const [obj, place] = s === "place" ? [target, source] : [source, target]
    return action(
      "misc.dnd.atPlace",
      { obj: obj.title, place: place.title },
      { rpc: "link_place", params: { p_item: obj.id, p_place: place.id } },
    )
  }

  // 5. a tag onto anything but a tag: the item gets that tag, found by its name
  if (s === "tag" && g !== "tag") {
    // A tag without a name would tag the item with an empty name, not with this tag.
    if (src.trim() === "") return []
    return action("misc.dnd.tag", { src, tgt }, { rpc: "tag_item", params: { p_item: target.id, p_name: src, p_color: null } })
  }

  // 6. a task into a project or space is a proposal the owners answer
  if (s === "task" && (g === "project" || g === "space")) {
    return action(g === "project" ? "misc.dnd.taskToProject" : "misc.dnd.taskToSpace", { src, tgt }, {
      rpc: "propose_task_anchor",
      params: { p_task: source.id, p_anchor: target.id },
    })
  }

  // 7. a person onto a task
  if (s === "contact" && g === "task") {
    return action("misc.dnd.addToTask", { src, tgt }, ensureContact(source.id), belongs(source.id, target.id))
  }

  // 8. a person and an event, either way round
  if ((s === "contact" && g === "event") || (s === "event" && g === "contact")) {
    const [contact, event] = s === "contact" ? [source, target] : [target, source]
    return action(
      "misc.dnd.invite",
      { contact: contact.title, event: event.title },
      ensureContact(contact.id),
      { rpc: "add_attendee", params: { p_event: event.id, p_contact: contact.id } },
    )
  }

  // 9. a person into a project or space
  if (s === "contact" && (g === "project" || g === "space")) {
    return action(
      g === "project" ? "misc.dnd.addToProject" : "misc.dnd.addToSpace",
      { src, tgt },
      ensureContact(source.id),
      belongs(source.id, target.id),
    )
  }

  // 10. the files section's folder holds files and folders only
  if (g === "folder") {
    if (s === "file" || s === "folder") return action("misc.dnd.nestInFolder", { src, tgt }, belongs(source.id, target.id))
    return []
  }

  // 11. containers
  if (NEST_TARGETS.has(g)) return action("misc.dnd.nest", { src, tgt }, belongs(source.id, target.id))

  // 12. anything else
  return []
}

/** A title as drop texts show it: in guillemets, "(untitled)" when empty. */
export function quotedTitle(title: string, untitled: string): string {
  return `«${title.trim() === "" ? untitled : title}»`
}

// i18n-keys: misc.dnd.*
/** The button text of an action. */
export function dropActionText(
  a: DropAction,
  t: (key: string, values?: Record<string, string>) => string,
): string {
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
