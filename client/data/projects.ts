// Projects and spaces: a project's dates and a space's kind, beside the
// plain item calls that make them.
import { backend } from "./backend"
import { createItem } from "./items"
import { callRpc, callRpcValue } from "./rpc"

/** The kinds a space is made as, the default first; a space keeps its kind. */
export const SPACE_KINDS = ["family", "organization", "community"] as const
export type SpaceKind = (typeof SPACE_KINDS)[number]

/** Dates are calendar-date texts "yyyy-MM-dd"; null clears one. The end may not be before the start. */
export function setProjectDates(id: string, start: string | null, end: string | null): Promise<void> {
  return callRpc("set_project_dates", { p_project: id, p_start: start, p_end: end })
}

/**
 * Makes the project, then its dates when one is given; answers the new id
 * once both are done. A failure of the dates leaves the project made.
 */
export async function createProject(title: string, start: string | null, end: string | null): Promise<string> {
  const id = await createItem("project", title)
  if (start !== null || end !== null) await setProjectDates(id, start, end)
  return id
}

export function createSpace(title: string, kind: SpaceKind): Promise<string> {
  return callRpcValue("create_space", { p_title: title, p_kind: kind })
}

/** Names of the icons a project or a space may carry; null is the type's own icon. */
export const CONTAINER_ICONS = [
  "rocket",
  "home",
  "work",
  "school",
  "science",
  "build",
  "code",
  "palette",
  "music",
  "sports",
  "travel",
  "garden",
  "pets",
  "family",
  "groups",
  "savings",
] as const
export type ContainerIcon = (typeof CONTAINER_ICONS)[number]

/** A stored icon name this client can draw; anything else draws as the type's icon. */
export function containerIcon(name: string | null | undefined): ContainerIcon | null {
  return (CONTAINER_ICONS as readonly string[]).includes(name ?? "") ? (name as ContainerIcon) : null
}

/** Sets or (with null) clears the icon of a project or a space; editors only. */
export function setItemIcon(id: string, icon: ContainerIcon | null): Promise<void> {
  return callRpc("set_item_icon", { p_item: id, p_icon: icon })
}

/** The stored icon of a project or a space, null when it has none. */
export async function readItemIcon(id: string, type: "project" | "space"): Promise<ContainerIcon | null> {
  const { data, error } = await backend
    .from(type === "project" ? "project_details" : "space_details")
    .select("icon")
    .eq("item_id", id)
    .maybeSingle<{ icon: string | null }>()
  if (error) throw error
  return containerIcon(data?.icon)
}
