import { describe, expect, it, vi } from "vitest"
import { toActivitySet } from "../items/journal/activitySets"
import { badgeMapFromRows, badgesFor, combineBadges, NO_BADGES, type BadgeSources } from "./navBadges"

vi.mock("../data/backend", async () => ({ backend: (await import("../testing/fakeBackend")).fake.backend }))

const sources = (
  badges: Record<string, number>,
  changed: [string, string][] = [],
  commented: [string, string][] = [],
): BadgeSources => ({
  badges,
  changed: toActivitySet(changed.map(([id, item_type]) => ({ id, item_type }))),
  commented: toActivitySet(commented.map(([id, item_type]) => ({ id, item_type }))),
})

describe("navigation badges", () => {
  const cases: [
    string,
    string | undefined,
    BadgeSources,
    { count: number; important: boolean; changed: boolean; commented: boolean },
  ][] = [
    ["chat adds its unread count", "chat", sources({ chat: 2, chat_unread: 3 }), { ...NO_BADGES, count: 5 }],
    ["unread counts only for chats", "task", sources({ task: 1, chat_unread: 3 }), { ...NO_BADGES, count: 1 }],
    [
      "important dot from a positive count",
      "task",
      sources({ "important:task": 2 }),
      { ...NO_BADGES, important: true },
    ],
    ["no important dot at zero", "task", sources({ "important:task": 0 }), NO_BADGES],
    ["important of another type", "note", sources({ "important:task": 1 }), NO_BADGES],
    ["changed dot by item type", "note", sources({}, [["a", "note"]]), { ...NO_BADGES, changed: true }],
    ["commented dot by item type", "note", sources({}, [], [["a", "note"]]), { ...NO_BADGES, commented: true }],
    ["other types' activity leaves no dot", "list", sources({}, [["a", "note"]], [["b", "task"]]), NO_BADGES],
    [
      "everything at once",
      "note",
      sources({ note: 4, "important:note": 1 }, [["a", "note"]], [["a", "note"]]),
      { count: 4, important: true, changed: true, commented: true },
    ],
    [
      "service entries never show badges",
      undefined,
      sources({ undefined: 3, chat_unread: 3 }, [["a", "note"]]),
      NO_BADGES,
    ],
  ]
  it.each(cases)("%s", (_n, type, src, expected) => {
    expect(badgesFor(type, src)).toEqual(expected)
  })

  it("the sections action sums counts and shows every kind of dot any entry has", () => {
    const src = sources({ chat: 1, chat_unread: 2, task: 4, "important:note": 1 }, [["x", "file"]])
    expect(combineBadges(["chat", "task", "note", "file", "list"].map((t) => badgesFor(t, src)))).toEqual({
      count: 7,
      important: true,
      changed: true,
      commented: false,
    })
  })

  it("rows become a map; unreadable counts are left out", () => {
    expect(
      badgeMapFromRows([
        { key: "task", cnt: 3 },
        { key: "chat_unread", cnt: "2" },
        { key: "note", cnt: null },
        { key: "mail", cnt: "x" },
      ]),
    ).toEqual({ task: 3, chat_unread: 2, note: 0 })
  })
})
