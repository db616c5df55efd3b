import { describe, expect, it } from "vitest"
import { isQuickOpenKey } from "./QuickOpen"
import { matchPages, stepSelection } from "./quickOpenEntries"

const PAGES = [
  { route: "/", label: "Home" },
  { route: "/notes", label: "Notes" },
  { route: "/tasks", label: "Tasks" },
  { route: "/trash", label: "Trash" },
  { route: "/journal", label: "Journal" },
]

describe("pages by name", () => {
  it.each([
    ["names starting with the query come first, then those holding it", "t", ["/tasks", "/trash", "/notes"]],
    ["letter case does not matter", "TRA", ["/trash"]],
    ["spaces around are ignored", "  journal ", ["/journal"]],
    ["an empty query lists the first pages", "", ["/", "/notes", "/tasks"]],
    ["nothing matches", "zz", []],
  ])("%s", (_why, query, routes) => {
    expect(matchPages(PAGES, query, 3).map((p) => p.route)).toEqual(routes)
  })
})

describe("moving the choice", () => {
  it.each([
    [0, 3, 1, 1],
    [2, 3, 1, 0],
    [0, 3, -1, 2],
    [-1, 3, 1, 0],
    [-1, 3, -1, 2],
    [0, 0, 1, -1],
  ] as const)("from %i of %i by %i gives %i", (current, count, step, expected) => {
    expect(stepSelection(current, count, step)).toBe(expected)
  })
})

describe("the shortcut", () => {
  const key = (over: Partial<KeyboardEvent>) => ({
    key: "k",
    ctrlKey: false,
    metaKey: false,
    shiftKey: false,
    altKey: false,
    ...over,
  })
  it.each([
    ["Ctrl+K", key({ ctrlKey: true }), true],
    ["Cmd+K", key({ metaKey: true }), true],
    ["with Caps Lock", key({ ctrlKey: true, key: "K" }), true],
    ["K alone", key({}), false],
    ["Ctrl+Shift+K", key({ ctrlKey: true, shiftKey: true }), false],
    ["Ctrl+Alt+K", key({ ctrlKey: true, altKey: true }), false],
  ])("%s", (_why, e, expected) => {
    expect(isQuickOpenKey(e)).toBe(expected)
  })
})
