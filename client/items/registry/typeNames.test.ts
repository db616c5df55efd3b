import { beforeAll, describe, expect, it } from "vitest"
import { isFolderType } from "../../data/itemTypes"
import { changeLanguage } from "../../i18n"
import { levelName } from "../../components/LevelIcon"
import { displayTitle, pageTypeName, sectionTitle, typeName } from "./typeNames"

beforeAll(() => changeLanguage("en"))

describe("item types", () => {
  const cases: { code: string; folder: boolean; name: string; page: string }[] = [
    { code: "note", folder: false, name: "note", page: "note" },
    { code: "mail", folder: false, name: "email", page: "email" },
    { code: "contact", folder: false, name: "contact", page: "person" },
    { code: "folder", folder: true, name: "folder", page: "folder" },
    { code: "place_folder", folder: true, name: "place folder", page: "place folder" },
    { code: "message", folder: false, name: "message", page: "message" },
    { code: "access", folder: false, name: "access", page: "access" },
    { code: "gadget", folder: false, name: "gadget", page: "gadget" },
    { code: "gadget_folder", folder: true, name: "gadget_folder", page: "gadget_folder" },
  ]
  it.each(cases)("$code", ({ code, folder, name, page }) => {
    expect(isFolderType(code)).toBe(folder)
    expect(typeName(code)).toBe(name)
    expect(pageTypeName(code)).toBe(page)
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
      expect([typeName("note_folder"), pageTypeName("contact"), levelName("reader")]).toEqual([
        "папка заметок",
        "человек",
        "читатель",
      ])
    } finally {
      changeLanguage("en")
    }
  })
})
