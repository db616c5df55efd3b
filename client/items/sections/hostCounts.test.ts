import { describe, expect, it, vi } from "vitest"

const answer = vi.hoisted(() => ({ rows: [] as { type: string; cnt: unknown }[] }))
vi.mock("../../data/backend", () => ({ backend: { rpc: async () => ({ data: answer.rows, error: null }) } }))

import { hostCountOf, readHostCounts } from "./hostCounts"

describe("host counts as the item page and its panels read them", () => {
  // backend rows, then the count of the files, notes and projects panels
  const cases: [string, { type: string; cnt: unknown }[], number, number, number][] = [
    ["nothing linked", [], 0, 0, 0],
    ["a linked folder alone opens the files panel", [{ type: "folder", cnt: 1 }], 1, 0, 0],
    ["files and folders add up", [{ type: "file", cnt: "2" }, { type: "folder", cnt: "3" }], 5, 0, 0],
    ["notes and their folders add up", [{ type: "note", cnt: 2 }, { type: "note_folder", cnt: 1 }], 0, 3, 0],
    ["counts come as text from the backend", [{ type: "project", cnt: "12" }], 0, 0, 12],
    ["a count that is no number is left out", [{ type: "note", cnt: "many" }], 0, 0, 0],
  ]
  it.each(cases)("%s", async (_, rows, files, notes, projects) => {
    answer.rows = rows
    const counts = await readHostCounts("h")
    expect([
      hostCountOf("file", counts),
      hostCountOf("note", counts),
      hostCountOf("project", counts),
    ]).toEqual([files, notes, projects])
  })
})
