// The task calls and reads: the section read with its task columns, fields,
// assignment and anchors. No React here; the views cache these under the keys
// of the query-key table.
import { queryOptions, type QueryClient } from "@tanstack/react-query"
import { invalidateKeys, queryKey } from "../../data/queryKeys"
import { callRpc, callRpcValue, rowsOf } from "../../data/rpc"
import { readTaskDetails } from "../../data/tables"
import { pendingIdSet, type TaskRowData } from "./taskTree"

export async function listTasks(showAll: boolean, host?: string): Promise<TaskRowData[]> {
  const params: { p_show_all: boolean; p_host?: string } = { p_show_all: showAll }
  if (host !== undefined) params.p_host = host
  return rowsOf<TaskRowData>(await callRpcValue("list_my_tasks", params))
}

export function tasksQuery(showAll: boolean) {
  return queryOptions({ queryKey: queryKey("tasksFor", "all", showAll), queryFn: () => listTasks(showAll) })
}

export function hostTasksQuery(host: string, showAll: boolean) {
  return queryOptions({ queryKey: queryKey("tasksHost", host, showAll), queryFn: () => listTasks(showAll, host) })
}

export interface NewTask {
  title: string
  startAt: string | null
  dueAt: string | null
  status: string
}

export async function createTask(t: NewTask): Promise<string> {
  return String(
    await callRpcValue("create_task", {
      p_title: t.title.trim(),
      p_start_at: t.startAt,
      p_due_at: t.dueAt,
      p_status: t.status || "todo",
      p_priority: null,
    }),
  )
}

export type ClearableField = "priority" | "start_at" | "due_at"

export interface TaskChange {
  status?: string
  priority?: number
  start_at?: string | null
  due_at?: string | null
}

/** Fields left out are sent as null (unchanged); those set to null are named in `p_clear`. */
export function taskChangeParams(id: string, version: number, c: TaskChange) {
  const clear: ClearableField[] = []
  if (c.start_at === null) clear.push("start_at")
  if (c.due_at === null) clear.push("due_at")
  return {
    p_id: id,
    p_expected_version: version,
    p_status: c.status ?? null,
    p_priority: c.priority ?? null,
    p_start_at: c.start_at ?? null,
    p_due_at: c.due_at ?? null,
    p_clear: clear.length > 0 ? clear : null,
  }
}

/** Answers the task's new version. */
export async function updateTask(id: string, version: number, c: TaskChange): Promise<number> {
  return Number(await callRpcValue("update_task_details", taskChangeParams(id, version, c)))
}

export function taskDetailsQuery(id: string) {
  return queryOptions({ queryKey: queryKey("taskDetails", id), queryFn: () => readTaskDetails(id) })
}

export interface Assignee {
  task_id: string
  user_id: string
  name: string | null
  level: string | null
}

async function assigneesOf(ids: readonly string[]): Promise<Assignee[]> {
  if (ids.length === 0) return []
  return rowsOf<Assignee>(await callRpcValue("assignees_of_tasks", { p_task_ids: [...ids] }))
}

/** Assignees of every listed task, by task. */
export function taskAssigneesQuery(ids: readonly string[]) {
  return queryOptions({
    queryKey: queryKey("taskAssignees", ids),
    queryFn: async () => {
      const out: Record<string, Assignee[]> = {}
      for (const a of await assigneesOf(ids)) (out[a.task_id] ??= []).push(a)
      return out
    },
  })
}

export function assigneesQuery(task: string) {
  return queryOptions({ queryKey: queryKey("assignees", task), queryFn: () => assigneesOf([task]) })
}

export function pendingTasksQuery() {
  return queryOptions({
    queryKey: queryKey("pendingTasks"),
    queryFn: async () => pendingIdSet(await callRpcValue("my_pending_task_ids")),
  })
}

export function myAssignmentQuery(task: string) {
  return queryOptions({
    queryKey: queryKey("myAssignment", task),
    queryFn: async () => {
      const v = await callRpcValue("my_task_assignment", { p_task: task })
      return typeof v === "string" ? v : null
    },
  })
}

export const assignUser = (task: string, user: string) => callRpc("assign_user_to_task", { p_task: task, p_user: user })
export const unassignUser = (task: string, user: string) => callRpc("unassign_task", { p_task: task, p_user: user })
export const respondAssignment = (task: string, accept: boolean) =>
  callRpc("respond_assignment", { p_task: task, p_accept: accept })
export const proposeAnchor = (task: string, anchor: string) =>
  callRpc("propose_task_anchor", { p_task: task, p_anchor: anchor })

/** Both halves, the second only after the first succeeded. */
export async function detachTask(task: string, anchor: string): Promise<unknown> {
  await callRpc("request_task_detach", { p_task: task, p_anchor: anchor })
  return callRpcValue("finalize_task_detach", { p_task: task, p_anchor: anchor })
}

/** After a status or any field of a task changed. */
export async function invalidateTaskFields(client: QueryClient, id: string, priority = false): Promise<void> {
  await Promise.all([
    invalidateKeys(client, "tasksFor"),
    invalidateKeys(client, "tasksHost"),
    invalidateKeys(client, "hostCounts"),
    invalidateKeys(client, "item", id),
    invalidateKeys(client, "taskDetails", id),
    ...(priority ? [invalidateKeys(client, "importantItems"), invalidateKeys(client, "navBadges")] : []),
  ])
}

/** After a task was created, attached, unlinked or an assignment answered from a list. */
export async function invalidateTaskLists(client: QueryClient): Promise<void> {
  await Promise.all([
    invalidateKeys(client, "tasksFor"),
    invalidateKeys(client, "tasksHost"),
    invalidateKeys(client, "hostCounts"),
    invalidateKeys(client, "pendingTasks"),
  ])
}
