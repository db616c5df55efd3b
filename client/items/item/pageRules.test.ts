import { beforeAll, describe, expect, it, vi } from "vitest"
import { changeLanguage, t } from "../../i18n"
import {
  itemCrumbName,
  sectionCrumb,
  sectionRouteOf,
  showsEditButton,
  showsHideButton,
  type ChatRecord,
} from "./pageRules"

vi.mock("../../data/backend", () => ({ backend: {} }))

beforeAll(() => changeLanguage("en"))

describe("by type", () => {
  // type, section crumb route (null: none), route after the trash, edit button, hide button
  const cases: [string, string | null, string, boolean, boolean][] = [
    ["note", "/notes", "/notes", false, false],
    ["task", "/tasks", "/tasks", false, false],
    ["contact", "/contacts", "/contacts", false, false],
    ["folder", "/files", "/files", false, false],
    ["file", "/files", "/files", false, false],
    ["chat", "/chats", "/chats", false, false],
    ["mail", "/mail", "/mail", false, false],
    ["space", "/spaces", "/spaces", false, false],
    // folders of the other sections: no crumb, but the trash still leads to their section
    ["note_folder", null, "/notes", true, false],
    ["list_folder", null, "/lists", true, false],
    ["mail_folder", null, "/mail", true, false],
    ["contact_folder", null, "/contacts", true, false],
    ["chat_folder", null, "/chats", true, false],
    ["place_folder", null, "/places", true, false],
    ["tag", null, "/", true, true],
    ["gadget", null, "/", true, true],
    ["gadget_folder", null, "/", true, false],
  ]
  it.each(cases)("%s: crumb %s, after trash %s, edit %s, hide %s", (type, crumb, after, edit, hide) => {
    expect(sectionCrumb(type)?.route ?? null).toBe(crumb)
    expect(sectionRouteOf(type)).toBe(after)
    expect(showsEditButton(type)).toBe(edit)
    expect(showsHideButton(type)).toBe(hide)
  })

  it("names the crumb after the section", () => {
    expect(t(sectionCrumb("contact")!.labelKey)).toBe("People")
    expect(t(sectionCrumb("folder")!.labelKey)).toBe("Files")
  })
})

describe("itemCrumbName", () => {
  const direct = (other_name: string | null): ChatRecord => ({
    kind: "direct",
    title: null,
    other_name,
    other_accepted: false,
  })
  const group = (title: string | null): ChatRecord => ({ kind: "group", title, other_name: null, other_accepted: null })
  const cases: [string, { type: string; title: string | null }, string, ChatRecord | null | undefined, string][] = [
    ["the title", { type: "note_folder", title: "Recipes" }, "", undefined, "Recipes"],
    ["what is being typed wins", { type: "note_folder", title: "Recipes" }, "Reci", undefined, "Reci"],
    ["untitled", { type: "tag", title: null }, "", undefined, "(untitled)"],
    ["untitled, empty text", { type: "space", title: "" }, "", undefined, "(untitled)"],
    ["a chat before it is read", { type: "chat", title: "x" }, "", undefined, "(untitled)"],
    ["a direct chat: the other person", { type: "chat", title: "x" }, "", direct("Bob"), "Bob"],
    ["a direct chat with a nameless person", { type: "chat", title: "x" }, "", direct(null), "Someone"],
    ["a group chat: its title", { type: "chat", title: null }, "", group("Team"), "Team"],
    ["an untitled group chat", { type: "chat", title: null }, "", group(""), "Untitled"],
  ]
  it.each(cases)("%s", (_, item, live, chat, want) => {
    expect(itemCrumbName(item, live, chat, t)).toBe(want)
  })
})
