import { beforeAll, describe, expect, it } from "vitest"
import FolderOutlined from "@mui/icons-material/FolderOutlined"
import { changeLanguage } from "../i18n"
import { displayTitle, isFolderType, pageTypeName, sectionOf, sectionTitle, typeIcon, typeName } from "./itemTypes"
import { levelName } from "../components/LevelIcon"
import { levelRank } from "./levels"

beforeAll(() => changeLanguage("en"))

describe("item types", () => {
  const cases: { code: string; folder: boolean; name: string; page: string; icon: "folder" | "own" | "none"; section: string | null }[] = [
    { code: "note", folder: false, name: "note", page: "note", icon: "own", section: "/notes" },
    { code: "mail", folder: false, name: "email", page: "email", icon: "own", section: "/mail" },
    { code: "contact", folder: false, name: "contact", page: "person", icon: "own", section: "/contacts" },
    { code: "folder", folder: true, name: "folder", page: "folder", icon: "folder", section: "/files" },
    { code: "place_folder", folder: true, name: "place folder", page: "place folder", icon: "folder", section: "/places" },
    { code: "message", folder: false, name: "message", page: "message", icon: "own", section: null },
    { code: "access", folder: false, name: "access", page: "access", icon: "own", section: null },
    { code: "gadget", folder: false, name: "gadget", page: "gadget", icon: "none", section: null },
    { code: "gadget_folder", folder: true, name: "gadget_folder", page: "gadget_folder", icon: "folder", section: null },
  ]
  it.each(cases)("$code", ({ code, folder, name, page, icon, section }) => {
    expect(isFolderType(code)).toBe(folder)
    expect(typeName(code)).toBe(name)
    expect(pageTypeName(code)).toBe(page)
    const drawn = typeIcon(code)
    expect(drawn === null ? "none" : drawn === FolderOutlined ? "folder" : "own").toBe(icon)
    expect(sectionOf(code)?.route ?? null).toBe(section)
  })

  it("names folder types of a section by that section's folder", () => {
    expect(sectionOf("chat_folder")).toEqual({ section: "chat", route: "/chats", nameKey: "sections.chat", folderType: "chat_folder" })
    expect(sectionOf("task")?.folderType).toBeNull()
  })

  const titles = [
    { title: null, page: "(untitled)" },
    { title: "", page: "(untitled)" },
    { title: "Plan", page: "Plan" },
  ]
  it.each(titles)("title $title", ({ title, page }) => {
    expect(displayTitle(title)).toBe(page)
    expect(sectionTitle(title)).toBe(page)
  })

  it("speaks the interface language", () => {
    changeLanguage("ru")
    try {
      expect([typeName("note_folder"), pageTypeName("contact"), levelName("reader")]).toEqual(["папка заметок", "человек", "читатель"])
    } finally {
      changeLanguage("en")
    }
  })
})
