import { describe, expect, it, vi } from "vitest"
import { fake, ok } from "../../testing/fakeBackend"
import { hostCountOf, readHostCounts } from "./hostCounts"

vi.mock("../../data/backend", async () => ({ backend: (await import("../../testing/fakeBackend")).fake.backend }))

describe("host counts as the item page and its panels read them", () => {
  // backend rows, then the count of the files, notes and projects panels
  const cases: [string, { type: string; cnt: unknown }[], number, number, number][] = [
    ["nothing linked", [], 0, 0, 0],
    ["a linked folder alone opens the files panel", [{ type: "folder", cnt: 1 }], 1, 0, 0],
    [
      "files and folders add up",
      [
        { type: "file", cnt: "2" },
        { type: "folder", cnt: "3" },
      ],
      5,
      0,
      0,
    ],
    [
      "notes and their folders add up",
      [
        { type: "note", cnt: 2 },
        { type: "note_folder", cnt: 1 },
      ],
      0,
      3,
      0,
    ],
    ["counts come as text from the backend", [{ type: "project", cnt: "12" }], 0, 0, 12],
    ["a count that is no number is left out", [{ type: "note", cnt: "many" }], 0, 0, 0],
  ]
  it.each(cases)("%s", async (_, rows, files, notes, projects) => {
    fake.onRpc(() => ok(rows))
    const counts = await readHostCounts("h")
    expect([hostCountOf("file", counts), hostCountOf("note", counts), hostCountOf("project", counts)]).toEqual([
      files,
      notes,
      projects,
    ])
  })
})
