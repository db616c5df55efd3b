import { describe, expect, it, vi } from "vitest"
import { assigneeCandidates } from "./AssigneesPanel"
import { taskChangeParams } from "./taskCalls"
import { startChange } from "./TaskEditor"
import { emptyTaskText, filterTasks } from "./TasksPanel"
import { buildTaskForest, type TaskRowData } from "./taskTree"

// Only pure rules here: nothing is sent.
vi.mock("../../data/backend", () => ({ backend: {} }))
vi.mock("../../session/SessionProvider", () => ({ useSession: () => ({ session: null }) }))

describe("field writes", () => {
  it.each([
    ["a status alone leaves the rest unchanged", { status: "done" }, { p_status: "done", p_clear: null }],
    ["clearing the due date names it in p_clear", { due_at: null }, { p_due_at: null, p_clear: ["due_at"] }],
    [
      "a new start with a cleared due date",
      { start_at: "2026-05-01T00:00:00.000Z", due_at: null },
      { p_start_at: "2026-05-01T00:00:00.000Z", p_clear: ["due_at"] },
    ],
  ])("%s", (_name, change, expected) => {
    expect(taskChangeParams("t", 4, change)).toMatchObject({ p_id: "t", p_expected_version: 4, ...expected })
  })

  const day = (d: number) => new Date(2026, 4, d)
  it.each<[string, Date | null, Date | null, Record<string, unknown>]>([
    [
      "a start without due date sets both",
      day(3),
      null,
      { start_at: day(3).toISOString(), due_at: day(3).toISOString() },
    ],
    [
      "a start after the due date moves it",
      day(9),
      day(5),
      { start_at: day(9).toISOString(), due_at: day(9).toISOString() },
    ],
    ["a start before the due date keeps it", day(2), day(5), { start_at: day(2).toISOString() }],
    ["clearing the start touches nothing else", null, day(5), { start_at: null }],
  ])("%s", (_name, start, due, expected) => {
    expect(startChange(start, due)).toEqual(expected)
  })
})

describe("assignee candidates", () => {
  const contacts = [
    { id: "c1", title: "Ada Card", linked_user_id: "u1", handle: "ada" },
    { id: "c2", title: "No Account", linked_user_id: null, handle: null },
    { id: "c3", title: "Bob Card", linked_user_id: "u2", handle: null },
  ]
  const hits = [
    { user_id: "u2", display_name: "Bob" },
    { user_id: "u3", display_name: null },
  ]
  it.each<[string, string, string[], (string | null)[]]>([
    ["two characters: contacts with accounts, by handle or title", "ad", [], ["ada", "Bob Card"]],
    ["three characters: the search's hits", "bob", [], ["Bob", null]],
    ["those assigned already are left out", "  b ", ["u1"], ["Bob Card"]],
    ["a search leaves out the assigned too", "bob", ["u2"], [null]],
  ])("%s", (_name, text, assigned, names) => {
    expect(assigneeCandidates(text, contacts, hits, new Set(assigned)).map((c) => c.name)).toEqual(names)
  })
})

describe("filtering the tasks card", () => {
  const now = Date.parse("2026-06-10T12:00:00Z")
  const row = (id: string, over: Partial<TaskRowData>): TaskRowData => ({
    id,
    title: id,
    version: 1,
    created_at: "2026-01-01",
    my_level: "owner",
    is_orphan: false,
    parents: null,
    status: "todo",
    priority: null,
    due_at: null,
    completed_at: null,
    ...over,
  })
  const forest = buildTaskForest([
    row("Fence", { priority: 3 }),
    row("Paint", { parents: [{ id: "Fence", type: "task" }], due_at: "2026-06-11T00:00:00Z" }),
    row("Lonely", { is_orphan: true, status: "done", priority: 3 }),
  ])
  it.each<[string, Partial<Parameters<typeof filterTasks>[1]>, string[]]>([
    ["due soon finds a subtask, flat", { dueSoon: true }, ["Paint"]],
    ["high priority skips closed tasks", { important: true }, ["Fence"]],
    ["orphans only", { orphansOnly: true }, ["Lonely"]],
    ["search is a case-insensitive part of the title", { search: "pa" }, ["Paint"]],
  ])("%s", (_name, f, ids) => {
    const out = filterTasks(forest, { search: "", orphansOnly: false, dueSoon: false, important: false, now, ...f })
    expect(out.map((n) => n.id)).toEqual(ids)
    expect(out.every((n) => n.children.length === 0)).toBe(true)
  })

  it.each<[string, [string, boolean, boolean, boolean], string]>([
    ["search first", ["x", true, true, true], "sec.common.notFound"],
    ["then due soon", ["", true, true, true], "sec.tasks.noBurning"],
    ["then high priority", ["", false, true, true], "sec.tasks.noImportant"],
    ["then orphans", ["", false, false, true], "sec.common.noOrphans"],
    ["else empty", ["", false, false, false], "sec.common.empty"],
  ])("empty text: %s", (_name, args, key) => {
    expect(emptyTaskText(...args)).toBe(key)
  })
})
