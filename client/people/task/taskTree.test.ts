import { describe, expect, it } from "vitest"
import {
  buildTaskForest,
  compareUrgency,
  displayPriority,
  isDueSoon,
  isHighPriority,
  isOverdue,
  pendingIdSet,
  splitTaskHost,
  type TaskNode,
  type TaskRowData,
} from "./taskTree"

function row(id: string, over: Partial<TaskRowData> = {}): TaskRowData {
  return {
    id,
    title: id,
    version: 1,
    created_at: "2026-01-01T00:00:00Z",
    my_level: "owner",
    is_orphan: false,
    parents: null,
    status: "todo",
    priority: null,
    due_at: null,
    completed_at: null,
    ...over,
  }
}

const under = (...ids: string[]) => ids.map((id) => ({ id, type: "task" }))
const shape = (nodes: readonly TaskNode[]): unknown[] =>
  nodes.map((n) => (n.children.length ? [n.id, shape(n.children)] : n.id))

describe("compareUrgency", () => {
  // a, b, which comes first
  const cases: [string, Partial<TaskRowData>, Partial<TaskRowData>, "a" | "b"][] = [
    ["open before closed", { status: "done" }, { status: "todo", due_at: null }, "b"],
    ["cancelled counts as closed", { status: "in_progress" }, { status: "cancelled" }, "a"],
    [
      "closed: later completion first",
      { status: "done", completed_at: "2026-02-01" },
      { status: "done", completed_at: "2026-03-01" },
      "b",
    ],
    ["closed: a missing completion last", { status: "done" }, { status: "done", completed_at: "2026-02-01" }, "b"],
    [
      "closed, same completion: newer first",
      { status: "done", completed_at: "2026-02-01", created_at: "2026-01-05" },
      { status: "cancelled", completed_at: "2026-02-01", created_at: "2026-01-02" },
      "a",
    ],
    ["earlier due first", { due_at: "2026-05-02" }, { due_at: "2026-05-01" }, "b"],
    ["overdue before due today", { due_at: "2026-01-10" }, { due_at: "2025-12-30" }, "b"],
    ["same due: higher priority", { due_at: "2026-05-01", priority: 2 }, { due_at: "2026-05-01", priority: 3 }, "b"],
    [
      "same due and priority: newer",
      { due_at: "2026-05-01", created_at: "2026-01-03" },
      { due_at: "2026-05-01", created_at: "2026-01-02" },
      "a",
    ],
    ["a due date beats none, whatever the priority", { priority: 3 }, { due_at: "2030-01-01", priority: 1 }, "b"],
    ["no dates: higher priority", { priority: 1 }, { priority: null }, "b"],
    [
      "no dates, null and 2 tie: newer first",
      { priority: null, created_at: "2026-01-01" },
      { priority: 2, created_at: "2026-01-02" },
      "b",
    ],
    [
      "a closed high-priority overdue task still after an open one",
      { status: "done", priority: 3, due_at: "2020-01-01" },
      {},
      "b",
    ],
  ]
  it.each(cases)("%s", (_name, a, b, first) => {
    const x = row("a", a)
    const y = row("b", b)
    expect(Math.sign(compareUrgency(x, y))).toBe(first === "a" ? -1 : 1)
    expect(Math.sign(compareUrgency(y, x))).toBe(first === "a" ? 1 : -1)
  })
})

describe("buildTaskForest", () => {
  it.each<[string, TaskRowData[], unknown[]]>([
    [
      "subtasks under their task, each list in urgency order",
      [
        row("A", { priority: 1 }),
        row("B", { due_at: "2026-02-01" }),
        row("A1", { parents: under("A") }),
        row("A2", { parents: under("A"), due_at: "2026-01-05" }),
      ],
      ["B", ["A", ["A2", "A1"]]],
    ],
    [
      "a task with two parents stands under both and is no root",
      [row("A", { priority: 3 }), row("B"), row("C", { parents: under("A", "B") })],
      [
        ["A", ["C"]],
        ["B", ["C"]],
      ],
    ],
    [
      "mutually nested tasks: the second edge is dropped",
      [
        row("A", { created_at: "2026-01-01", parents: under("B") }),
        row("B", { created_at: "2026-01-02", parents: under("A") }),
      ],
      [["B", ["A"]]],
    ],
    [
      "a longer cycle is cut once too",
      [
        row("A", { created_at: "2026-01-01", parents: under("C") }),
        row("B", { created_at: "2026-01-02", parents: under("A") }),
        row("C", { created_at: "2026-01-03", parents: under("B") }),
      ],
      [["C", [["A", ["B"]]]]],
    ],
    [
      "parents that are not tasks or not read, and repeats, are ignored",
      [
        row("A"),
        row("B", {
          parents: [{ id: "P", type: "project" }, ...under("A", "A", "gone")],
        }),
      ],
      [["A", ["B"]]],
    ],
    [
      "closed tasks sink below open ones",
      [row("done", { status: "done", completed_at: "2026-01-02" }), row("open")],
      ["open", "done"],
    ],
  ])("%s", (_name, rows, expected) => {
    expect(shape(buildTaskForest(rows))).toEqual(expected)
  })
})

describe("splitTaskHost", () => {
  const rows = [
    row("sub", { rel_kind: "belongs_to", rel_dir: "out" }),
    row("subsub", { parents: under("sub") }),
    row("parent", { rel_kind: "belongs_to", rel_dir: "in", parents: under("grand") }),
    row("grand"),
    row("linked", { rel_kind: "connected_to", rel_dir: "in", due_at: "2026-01-01" }),
  ]
  it("on a task: its subtasks below with theirs, the tasks it belongs to above without children", () => {
    const split = splitTaskHost(rows, "task")
    expect(shape(split.down)).toEqual([["sub", ["subsub"]]])
    expect(shape(split.up)).toEqual(["linked", "parent"])
  })
  it("elsewhere: every directly linked task below, in urgency order", () => {
    const split = splitTaskHost(rows, "project")
    expect(shape(split.down)).toEqual(["linked", ["sub", ["subsub"]], "parent"])
    expect(split.up).toEqual([])
  })
})

describe("due soon, overdue, high priority", () => {
  const now = Date.parse("2026-06-10T12:00:00Z")
  // task, due soon, overdue, high priority
  const cases: [string, Partial<TaskRowData>, boolean, boolean, boolean][] = [
    ["open, due yesterday", { due_at: "2026-06-09T12:00:00Z" }, true, true, false],
    ["closed, due yesterday", { due_at: "2026-06-09T12:00:00Z", status: "done" }, false, false, false],
    ["due later today", { due_at: "2026-06-10T18:00:00Z" }, true, false, false],
    ["due in exactly three days", { due_at: "2026-06-13T12:00:00Z" }, true, false, false],
    ["due in three days and a minute", { due_at: "2026-06-13T12:01:00Z" }, false, false, false],
    ["no date, high", { priority: 3 }, false, false, true],
    ["cancelled, high", { priority: 3, status: "cancelled" }, false, false, false],
    ["no priority", { priority: null }, false, false, false],
  ]
  it.each(cases)("%s", (_name, over, soon, overdue, high) => {
    const t = row("t", over)
    expect([isDueSoon(t, now), isOverdue(t, now), isHighPriority(t)]).toEqual([soon, overdue, high])
  })

  it.each([
    [null, 2],
    [0, 1],
    [1, 1],
    [2, 2],
    [3, 3],
    [5, 3],
  ])("priority %s shows as %s", (p, shown) => {
    expect(displayPriority(p)).toBe(shown)
  })
})

describe("pendingIdSet", () => {
  it("takes ids and rows naming them, and nothing else", () => {
    expect([...pendingIdSet(["a", { my_pending_task_ids: "b" }, { other: "c" }, null, 4])]).toEqual(["a", "b"])
    expect(pendingIdSet(null).size).toBe(0)
  })
})
