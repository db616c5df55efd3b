// Projects and spaces: a project's dates and a space's kind, beside the
// plain item calls that make them.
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
