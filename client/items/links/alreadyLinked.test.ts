import { describe, expect, it, vi } from "vitest"
import type { TreeRow } from "../../data/trees"

vi.mock("../../data/backend", () => ({ backend: {} }))

import { alreadyLinked } from "./linkRules"

const row = (id: string, rel_kind: string | null): TreeRow => ({
  id,
  title: id,
  item_type: "note",
  created_at: "",
  my_level: "owner",
  is_orphan: false,
  parents: null,
  rel_kind,
  rel_dir: rel_kind ? "in" : null,
})

describe("what the add dialog greys out", () => {
  const rows = [row("linked", "belongs_to"), row("inside-folder", null), row("connected", "connected_to")]
  const cases: [string, string[]][] = [
    ["note", ["H", "connected", "linked"]],
    ["file", ["H", "connected", "linked"]],
    // projects and spaces also keep out what lies below the host's own rows
    ["project", ["H", "connected", "inside-folder", "linked"]],
    ["space", ["H", "connected", "inside-folder", "linked"]],
  ]
  it.each(cases)("%s panel", (panel, want) => {
    expect([...alreadyLinked(panel, "H", rows)].sort()).toEqual(want.sort())
  })
})
