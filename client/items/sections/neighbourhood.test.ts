import { describe, expect, it, vi } from "vitest"

const tables = vi.hoisted(() => ({
  relations: { out: [] as { to_id: string; kind: string }[], in: [] as { from_id: string; kind: string }[] },
  visible: [] as { id: string; title: string | null; type: string }[],
  titleReads: [] as string[][],
}))

vi.mock("../../data/backend", () => ({ backend: {} }))
vi.mock("../../data/tables", () => ({
  readNeighbourRelations: async () => tables.relations,
  readItemTitles: async (ids: string[]) => {
    tables.titleReads.push(ids)
    return tables.visible.filter((v) => ids.includes(v.id))
  },
}))

import { isUp, readNeighbourhood, summarise, type NeighbourLink } from "./neighbourhood"

const link = (kind: string, dir: "in" | "out", id: string, type: string): NeighbourLink => ({
  kind,
  dir,
  item: { id, type, title: id },
})

describe("up or down", () => {
  const cases: [string, "in" | "out", boolean][] = [
    ["belongs_to", "out", true],
    ["belongs_to", "in", false],
    ["connected_to", "out", true],
    ["connected_to", "in", false],
    ["tagged", "out", true],
    ["embedded_in", "in", false],
    // attending reads the other way: the event holds its attendees below it
    ["attending", "out", false],
    ["attending", "in", true],
    ["something_new", "out", true],
  ]
  it.each(cases)("%s %s: up %s", (kind, dir, up) => {
    expect(isUp({ kind, dir })).toBe(up)
  })
})

describe("summary per type", () => {
  it("counts distinct items up and down, the busiest type first", () => {
    const links = [
      link("belongs_to", "out", "folder-1", "note_folder"),
      link("belongs_to", "in", "note-1", "note"),
      link("embedded_in", "in", "note-1", "note"),
      link("connected_to", "in", "note-2", "note"),
      link("connected_to", "out", "note-3", "note"),
      link("tagged", "out", "tag-1", "tag"),
      link("attending", "out", "c-1", "contact"),
      link("attending", "out", "c-2", "contact"),
    ]
    expect(summarise(links)).toEqual([
      { type: "note", up: 1, down: 2 },
      { type: "contact", up: 0, down: 2 },
      { type: "note_folder", up: 1, down: 0 },
      { type: "tag", up: 1, down: 0 },
    ])
  })

  it("nothing linked: no lines", () => {
    expect(summarise([])).toEqual([])
  })
})

describe("readNeighbourhood", () => {
  it("keeps only links whose other end the user can see, reading each end once", async () => {
    tables.relations = {
      out: [
        { to_id: "p1", kind: "belongs_to" },
        { to_id: "secret", kind: "connected_to" },
      ],
      in: [
        { from_id: "n1", kind: "belongs_to" },
        { from_id: "n1", kind: "embedded_in" },
      ],
    }
    tables.visible = [
      { id: "p1", title: "Garden", type: "project" },
      { id: "n1", title: "Seeds", type: "note" },
    ]
    tables.titleReads = []
    const got = await readNeighbourhood("x")
    expect(got.map((l) => `${l.kind}:${l.dir}:${l.item.id}`)).toEqual([
      "belongs_to:out:p1",
      "belongs_to:in:n1",
      "embedded_in:in:n1",
    ])
    expect(tables.titleReads).toEqual([["p1", "secret", "n1"]])
  })

  it("an item without links reads no titles", async () => {
    tables.relations = { out: [], in: [] }
    tables.titleReads = []
    expect(await readNeighbourhood("x")).toEqual([])
    expect(tables.titleReads).toEqual([])
  })
})
