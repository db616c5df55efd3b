import { describe, expect, it, vi } from "vitest"

vi.mock("../../data/backend", async () => ({ backend: (await import("../../testing/fakeBackend")).fake.backend }))

import { applyOutcome, blockNote, groupCandidates, type Candidate, type ShareLevel } from "./sharingApi"

const cand = (id: string, item_type = "note", shareable = true): Candidate => ({
  id,
  item_type,
  title: id,
  shareable,
  reason: null,
})

describe("blockNote", () => {
  it.each<[string, Candidate, { level: string; state: string } | undefined, ShareLevel, unknown]>([
    ["nothing held", cand("a"), undefined, "reader", null],
    [
      "a reader offered reader",
      cand("a"),
      { level: "reader", state: "granted" },
      "reader",
      { key: "ui.share.haveAccepted", level: "reader" },
    ],
    ["a reader raised to editor", cand("a"), { level: "reader", state: "granted" }, "editor", null],
    [
      "pending commenter, reader",
      cand("a"),
      { level: "commenter", state: "pending" },
      "reader",
      { key: "ui.share.havePending", level: "commenter" },
    ],
    [
      "pending commenter, commenter",
      cand("a"),
      { level: "commenter", state: "pending" },
      "commenter",
      { key: "ui.share.havePending", level: "commenter" },
    ],
    ["pending commenter, editor", cand("a"), { level: "commenter", state: "pending" }, "editor", null],
    ["an owner", cand("a"), { level: "owner", state: "owner" }, "owner", { key: "ui.share.haveOwner" }],
    [
      "an assignee",
      cand("a"),
      { level: "editor", state: "assignee" },
      "reader",
      { key: "ui.share.haveAssignee", level: "editor" },
    ],
    ["not shareable, any level", cand("t", "tag", false), undefined, "owner", { key: "ui.share.notShareable" }],
  ])("%s", (_name, c, existing, level, note) => {
    expect(blockNote(c, existing, level)).toEqual(note)
  })
})

describe("groupCandidates", () => {
  it("counts folders as their section and orders sections, unknown types last by name", () => {
    const groups = groupCandidates([
      cand("n1", "note"),
      cand("x1", "zeta"),
      cand("f1", "note_folder"),
      cand("p1", "project"),
      cand("x2", "alpha"),
      cand("t1", "task"),
      cand("d1", "folder"),
    ])
    expect(groups.map((g) => [g.section, g.items.map((c) => c.id)])).toEqual([
      ["task", ["t1"]],
      ["note", ["n1", "f1"]],
      ["file", ["d1"]],
      ["project", ["p1"]],
      ["alpha", ["x2"]],
      ["zeta", ["x1"]],
    ])
  })
})

describe("applyOutcome", () => {
  it.each([
    ["all granted", [{ item_id: "a", ok: true, err: null }], 1, []],
    [
      "one failure rolls back the rest",
      [
        { item_id: "a", ok: false, err: "NOT_OWNER: only an owner can share this item" },
        { item_id: "b", ok: false, err: "ROLLED_BACK" },
        { item_id: "c", ok: false, err: "ROLLED_BACK" },
        { item_id: "d", ok: false, err: "ROLLED_BACK" },
      ],
      0,
      ["a"],
    ],
  ])("%s", (_name, rows, done, failed) => {
    const o = applyOutcome(rows)
    expect([o.done, o.failures.map((f) => f.item_id)]).toEqual([done, failed])
  })
})
