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

// Fresh module instances as the entry leaves them for the first frame: only
// the start language's texts are loaded until something asks for more.
async function freshModules(start?: string) {
  if (start) localStorage.setItem(PRE_LANGUAGE_KEY, start)
  try {
    vi.resetModules()
    const i18n = await import("./i18n")
    const dictionaries = await import("./dictionaries")
    return { i18n, dictionaries, ready: await i18n.languageReady() }
  } finally {
    localStorage.removeItem(PRE_LANGUAGE_KEY)
  }
}

describe("a language whose texts are not loaded yet", () => {
  async function freshI18n() {
    return (await freshModules()).i18n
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

describe("which texts a start fetches", () => {
  afterEach(() => {
    vi.doUnmock("./ru/dictionary.ts")
    vi.doUnmock("./en/dictionary.ts")
  })

  it.each(["en", "ru", "es"])("a start in %s fetches that language alone", async (lang) => {
    const { dictionaries, ready } = await freshModules(lang)
    expect(ready).toBe(true)
    expect(Object.keys(dictionaries.DICTIONARIES)).toEqual([lang])
  })

  it("a text missing in the current language shows in English once English arrives, and re-renders", async () => {
    const { i18n, dictionaries } = await freshModules("ru")
    const common = dictionaries.DICTIONARIES.ru.common as Record<string, unknown>
    delete common.save
    function Texts() {
      const { t: tr } = i18n.useI18n()
      return (
        <>
          <span data-testid="cancel">{tr("common.cancel")}</span>
          <Saved tr={tr} />
        </>
      )
    }
    const { getByTestId } = render(<Texts />)
    // The key shows only until the fallback is fetched.
    expect(getByTestId("memo").textContent).toBe("common.save")
    await vi.waitFor(() => expect(getByTestId("memo").textContent).toBe("Save"))
    expect(getByTestId("cancel").textContent).toBe("Отмена")
    expect(i18n.getLanguage()).toBe("ru")
  })

  it("a language whose chunk fails to load reads in English, at the start and on a switch", async () => {
    vi.doMock("./ru/dictionary.ts", () => {
      throw new Error("offline")
    })
    const start = await freshModules("ru")
    expect(start.ready).toBe(true)
    expect(start.i18n.getLanguage()).toBe("ru")
    expect(start.i18n.t("common.save")).toBe("Save")

    const switched = await freshModules("es")
    switched.i18n.changeLanguage("ru")
    await vi.waitFor(() => expect(switched.i18n.getLanguage()).toBe("ru"))
    expect(switched.i18n.t("common.save")).toBe("Save")
  })

  it("with no texts at all the start says so, and a switch keeps the current language", async () => {
    const offline = () => {
      throw new Error("offline")
    }
    vi.doMock("./en/dictionary.ts", offline)
    const english = await freshModules("en")
    expect(english.ready).toBe(false)

    vi.doMock("./ru/dictionary.ts", offline)
    const russian = await freshModules("ru")
    expect(russian.ready).toBe(false)

    const spanish = await freshModules("es")
    expect(spanish.ready).toBe(true)
    spanish.i18n.changeLanguage("ru")
    await new Promise((resolve) => setTimeout(resolve, 20))
    expect(spanish.i18n.getLanguage()).toBe("es")
    expect(spanish.i18n.t("common.save")).toBe("Guardar")
  })
})
