import { FALLBACK_LANGUAGE, isLanguage, type Language } from "./languages"

/** Local storage key of the language picked before sign-in. */
export const PRE_LANGUAGE_KEY = "i18n.pre"

export interface StartEnv {
  search: string
  storage: Pick<Storage, "getItem" | "setItem"> | null
  languages: readonly string[] | undefined
  language: string | undefined
}

/**
 * The address parameter `lang` wins (and is remembered), then the remembered
 * choice, then the browser's languages; a storage failure skips straight to
 * the browser.
 */
export function detectStartLanguage(env: StartEnv): Language {
  try {
    const fromUrl = new URLSearchParams(env.search).get("lang")
    const storage = env.storage
    if (!storage) throw new Error("no storage")
    if (isLanguage(fromUrl)) {
      storage.setItem(PRE_LANGUAGE_KEY, fromUrl)
      return fromUrl
    }
    const saved = storage.getItem(PRE_LANGUAGE_KEY)
    if (isLanguage(saved)) return saved
  } catch {
    // fall through to the browser's languages
  }
  const list = env.languages && env.languages.length > 0 ? env.languages : [env.language ?? ""]
  for (const l of list) {
    const code = String(l ?? "")
      .slice(0, 2)
      .toLowerCase()
    if (isLanguage(code)) return code
  }
  return FALLBACK_LANGUAGE
}

function browserEnv(): StartEnv {
  let storage: Storage | null = null
  try {
    storage = window.localStorage
  } catch {
    storage = null
  }
  const nav = typeof navigator === "undefined" ? undefined : navigator
  return {
    search: typeof location === "undefined" ? "" : location.search,
    storage,
    languages: nav?.languages,
    language: nav?.language,
  }
}

let chosen: Language | undefined

/** The language chosen when the client started (computed once). */
export function startLanguage(): Language {
  if (chosen === undefined) chosen = detectStartLanguage(browserEnv())
  return chosen
}

/** Remembers a language chosen before sign-in; storage failures are ignored. */
export function rememberPreLanguage(code: string): void {
  try {
    window.localStorage.setItem(PRE_LANGUAGE_KEY, code)
  } catch {
    // not writable: the choice lasts for this run only
  }
}
