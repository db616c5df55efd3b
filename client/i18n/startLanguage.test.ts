import { describe, expect, it } from "vitest"
import { detectStartLanguage, PRE_LANGUAGE_KEY, type StartEnv } from "./startLanguage"

function memoryStorage(initial: Record<string, string> = {}) {
  const data = new Map(Object.entries(initial))
  return {
    data,
    getItem: (k: string) => data.get(k) ?? null,
    setItem: (k: string, v: string) => void data.set(k, v),
  }
}

const throwing = {
  getItem: () => {
    throw new Error("denied")
  },
  setItem: () => {
    throw new Error("denied")
  },
}

describe("start language", () => {
  it.each<[string, Partial<StartEnv>, string]>([
    ["lang=es beats a Russian browser", { search: "?lang=es", languages: ["ru-RU"] }, "es"],
    ["lang outside the list is ignored", { search: "?lang=xx", languages: ["ru-RU"] }, "ru"],
    ["lang is case sensitive", { search: "?lang=ES", languages: ["de"] }, "en"],
    ["remembered choice", { storage: memoryStorage({ [PRE_LANGUAGE_KEY]: "es" }), languages: ["ru"] }, "es"],
    [
      "unknown remembered choice is ignored",
      { storage: memoryStorage({ [PRE_LANGUAGE_KEY]: "fr" }), languages: ["ru"] },
      "ru",
    ],
    ["pt-BR then es-ES -> es", { languages: ["pt-BR", "es-ES"] }, "es"],
    ["German only -> en", { languages: ["de-DE", "de"] }, "en"],
    ["upper-case codes are cut and lowered", { languages: ["RU-ru"] }, "ru"],
    ["single language when the list is empty", { languages: [], language: "es-MX" }, "es"],
    ["nothing known at all", { languages: undefined, language: undefined }, "en"],
    ["storage throwing skips to the browser", { search: "?lang=es", storage: throwing, languages: ["ru"] }, "ru"],
    ["no storage skips to the browser", { search: "?lang=es", storage: null, languages: ["de", "ru"] }, "ru"],
  ])("%s", (_name, env, expected) => {
    const full: StartEnv = { search: "", storage: memoryStorage(), languages: [], language: "", ...env }
    expect(detectStartLanguage(full)).toBe(expected)
  })

  it("stores the address parameter for the next start", () => {
    const storage = memoryStorage({ [PRE_LANGUAGE_KEY]: "ru" })
    expect(detectStartLanguage({ search: "?x=1&lang=es", storage, languages: ["ru"], language: "ru" })).toBe("es")
    expect(storage.data.get(PRE_LANGUAGE_KEY)).toBe("es")
  })

  it("does not store an ignored parameter", () => {
    const storage = memoryStorage()
    detectStartLanguage({ search: "?lang=xx", storage, languages: ["ru"], language: "ru" })
    expect(storage.data.has(PRE_LANGUAGE_KEY)).toBe(false)
  })
})
