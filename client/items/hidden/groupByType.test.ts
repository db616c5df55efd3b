import { beforeAll, describe, expect, it, vi } from "vitest"
import { changeLanguage } from "../../i18n"
import { groupByType, groupHeading } from "./groupByType"

vi.mock("../../data/backend", () => ({ backend: {} }))

beforeAll(() => changeLanguage("en"))

type Row = { id: string; type: string; title?: string | null }
const row = (type: string, title: string | null, id = `${type}:${title}`): Row => ({ id, type, title })
const shape = (rows: Row[]) =>
  groupByType(rows).map((g) => `${g.type}: ${g.list.map((r) => r.title ?? "∅").join(", ")}`)

describe("groupByType", () => {
  const cases: [string, Row[], string[]][] = [
    ["nothing", [], []],
    [
      "groups follow the navigation, not the input",
      [row("tag", "t"), row("note", "n"), row("task", "k"), row("file", "f"), row("folder", "d")],
      ["task: k", "note: n", "folder: d", "file: f", "tag: t"],
    ],
    [
      "unknown types after the known ones, by their code",
      [row("zeta", "z"), row("mail", "m"), row("alpha", "a"), row("note_folder", "nf")],
      ["mail: m", "alpha: a", "note_folder: nf", "zeta: z"],
    ],
    [
      "titles inside a group; a missing title sorts as empty",
      [row("note", "beta"), row("note", null), row("note", "Alpha"), row("note", "")],
      ["note: ∅, , Alpha, beta"],
    ],
    [
      "Russian collation: ё beside е, Cyrillic before Latin",
      [row("list", "ёжик"), row("list", "zoo"), row("list", "яблоко"), row("list", "арбуз")],
      ["list: арбуз, ёжик, яблоко, zoo"],
    ],
  ]
  it.each(cases)("%s", (_, rows, want) => {
    expect(shape(rows)).toEqual(want)
  })

  it("keeps every row, including two with the same title", () => {
    const groups = groupByType([row("note", "x", "1"), row("note", "x", "2")])
    expect(groups[0].list.map((r) => r.id)).toEqual(["1", "2"])
  })
})

describe("groupHeading", () => {
  const cases: [string, string][] = [
    ["task", "Tasks"],
    ["contact", "People"],
    ["folder", "folder"],
    ["note_folder", "note folder"],
    ["gadget", "gadget"],
  ]
  it.each(cases)("%s → %s", (type, want) => {
    expect(groupHeading(type)).toBe(want)
  })
})
