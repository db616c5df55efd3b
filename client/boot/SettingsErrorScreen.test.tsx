import { cleanup, render, screen } from "@testing-library/react"
import { afterEach, describe, expect, it } from "vitest"
import { changeLanguage, getLanguage } from "../i18n"
import { SettingsErrorScreen } from "./SettingsErrorScreen"

const initial = getLanguage()
afterEach(() => {
  cleanup()
  changeLanguage(initial)
})

describe("the missing-settings screen", () => {
  it.each<[string, string]>([
    ["en", "kelvoria cannot start"],
    ["ru", "kelvoria не может запуститься"],
    ["es", "kelvoria no puede iniciarse"],
  ])("names the missing setting (%s)", (lang, title) => {
    changeLanguage(lang)
    render(<SettingsErrorScreen names={["VITE_PUBLISHABLE_KEY"]} mode="dark" />)
    const alert = screen.getByRole("alert")
    expect(screen.getByRole("heading").textContent).toBe(title)
    expect(alert.textContent).toContain("VITE_PUBLISHABLE_KEY")
    expect(alert.textContent).not.toContain("pg.startup")
  })
})
