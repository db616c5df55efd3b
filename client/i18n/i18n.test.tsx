import { act, cleanup, render } from "@testing-library/react"
import { memo } from "react"
import { afterEach, describe, expect, it } from "vitest"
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
