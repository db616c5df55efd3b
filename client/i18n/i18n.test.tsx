import { act, cleanup, render } from "@testing-library/react"
import { memo } from "react"
import { afterEach, describe, expect, it, vi } from "vitest"
import { PRE_LANGUAGE_KEY } from "./startLanguage"
import { changeLanguage, getLanguage, t, tList, useI18n, type TFunction } from "./i18n"

const initial = getLanguage()
afterEach(() => {
  cleanup()
  changeLanguage(initial)
})

// A memoised child that only gets `t` passed down must still switch language.
const Saved = memo(function Saved({ tr }: { tr: TFunction }) {
  return <span data-testid="memo">{tr("common.save")}</span>
})

function Screen() {
  const { t: tr, lang } = useI18n()
  return (
    <>
      <span data-testid="lang">{lang}</span>
      <span data-testid="text">{tr("common.cancel")}</span>
      <Saved tr={tr} />
    </>
  )
}

describe("language switch", () => {
  it("re-renders every component with the new texts", () => {
    changeLanguage("en")
    const { getByTestId } = render(<Screen />)
    expect(getByTestId("text").textContent).toBe("Cancel")
    for (const [lang, cancel, save] of [
      ["ru", "Отмена", "Сохранить"],
      ["es", "Cancelar", "Guardar"],
      ["en", "Cancel", "Save"],
    ]) {
      act(() => changeLanguage(lang))
      expect(getByTestId("lang").textContent).toBe(lang)
      expect(getByTestId("text").textContent).toBe(cancel)
      expect(getByTestId("memo").textContent).toBe(save)
    }
  })

  it("module-level texts follow the current language", () => {
    changeLanguage("ru")
    expect(t("pg.untitled")).toBe("(без названия)")
    expect(tList("common.byteUnits")).toEqual(["Б", "КБ", "МБ", "ГБ", "ТБ", "ПБ"])
    changeLanguage("es")
    expect(t("pg.untitled")).toBe("(sin título)")
    changeLanguage("de")
    expect(t("pg.untitled")).toBe("(untitled)")
    expect(t("lang.es")).toBe("Español")
  })
})

describe("a language whose texts are not loaded yet", () => {
  // A fresh module instance: only English is part of it until a switch asks for more.
  async function freshI18n() {
    vi.resetModules()
    return await import("./i18n")
  }

  it("switches only once its texts are there, and the last of overlapping requests wins", async () => {
    const cases: { requests: string[]; expected: string; text: string }[] = [
      { requests: ["ru"], expected: "ru", text: "Сохранить" },
      { requests: ["ru", "es"], expected: "es", text: "Guardar" },
      { requests: ["es", "en"], expected: "en", text: "Save" },
    ]
    for (const { requests, expected, text } of cases) {
      const fresh = await freshI18n()
      for (const code of requests) fresh.changeLanguage(code)
      // Until the chunk arrives the screen keeps its whole current language.
      if (expected !== "en") expect(fresh.getLanguage()).toBe("en")
      await vi.waitFor(() => expect(fresh.getLanguage()).toBe(expected))
      expect(fresh.t("common.save")).toBe(text)
    }
  })

  it("is ready for the first frame once languageReady resolves", async () => {
    localStorage.setItem(PRE_LANGUAGE_KEY, "es")
    try {
      const fresh = await freshI18n()
      expect(fresh.getLanguage()).toBe("es")
      await fresh.languageReady()
      expect(fresh.t("common.save")).toBe("Guardar")
    } finally {
      localStorage.removeItem(PRE_LANGUAGE_KEY)
    }
  })
})
