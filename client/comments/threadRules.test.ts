import { describe, expect, it } from "vitest"
import type { ChatEnter } from "../prefs/keys"
import type { Message } from "./threadData"
import { canDelete, canSend, dayStarts, enterAction, type EnterKey } from "./threadRules"

const key = (over: Partial<EnterKey> = {}): EnterKey => ({
  key: "Enter",
  shiftKey: false,
  ctrlKey: false,
  metaKey: false,
  isComposing: false,
  ...over,
})

describe("enterAction", () => {
  it.each<[string, ChatEnter, EnterKey, "send" | "type"]>([
    ["send: Enter sends", "send", key(), "send"],
    ["send: Shift+Enter makes a line", "send", key({ shiftKey: true }), "type"],
    ["send: Enter while composing belongs to the input method", "send", key({ isComposing: true }), "type"],
    ["ctrlEnter: Enter makes a line", "ctrlEnter", key(), "type"],
    ["ctrlEnter: Ctrl+Enter sends", "ctrlEnter", key({ ctrlKey: true }), "send"],
    ["ctrlEnter: Cmd+Enter sends", "ctrlEnter", key({ metaKey: true }), "send"],
    ["ctrlEnter: composing wins", "ctrlEnter", key({ ctrlKey: true, isComposing: true }), "type"],
    ["newline: Enter never sends", "newline", key(), "type"],
    ["newline: not even with Ctrl", "newline", key({ ctrlKey: true }), "type"],
    ["other keys type", "send", key({ key: "a" }), "type"],
  ])("%s", (_, pref, e, expected) => {
    expect(enterAction(e, pref)).toBe(expected)
  })
})

const msg = (over: Partial<Message> = {}): Message => ({
  id: "m",
  author_id: "ann",
  author_name: "Ann",
  body: "hi",
  created_at: "2026-03-01T10:00:00+00:00",
  edited_at: null,
  deleted_at: null,
  deleted_by_name: null,
  attachments: [],
  ...over,
})

describe("canDelete", () => {
  it.each<[string, Message, string | null, boolean, boolean]>([
    ["the author", msg(), "ann", false, true],
    ["a commenter, another's message", msg(), "bob", false, false],
    ["an owner, another's message", msg(), "bob", true, true],
    ["nobody, once deleted, not even an owner", msg({ deleted_at: "2026-03-02T00:00:00Z" }), "bob", true, false],
    ["nobody signed out", msg(), null, false, false],
  ])("%s", (_, m, me, owner, expected) => {
    expect(canDelete(m, me, owner)).toBe(expected)
  })
})

describe("dayStarts", () => {
  it("starts a day where the written date changes, whatever the local zone would say", () => {
    const times = [
      "2026-03-01T00:30:00+00:00",
      "2026-03-01T23:59:00+00:00",
      "2026-03-02T00:01:00+00:00",
      "2026-03-02T12:00:00+00:00",
      "2026-04-02T12:00:00+00:00",
    ]
    expect([...dayStarts(times.map((created_at) => ({ created_at })))]).toEqual([0, 2, 4])
  })
})

describe("canSend", () => {
  it.each<[string, string, number, boolean, boolean]>([
    ["text", "hello", 0, false, true],
    ["blanks only", "  \n ", 0, false, false],
    ["a reference without text", "", 1, false, true],
    ["while sending", "hello", 0, true, false],
  ])("%s", (_, text, staged, busy, expected) => {
    expect(canSend(text, staged, busy)).toBe(expected)
  })
})
