import { useCallback, useMemo, useSyncExternalStore } from "react"
import { DICTIONARIES, loadDictionary, needsLoading } from "./dictionaries"
import { translate, translateList, type TValues } from "./translate"
import { startLanguage } from "./startLanguage"

// The current interface language is one module-level value with subscribers,
// so a language switch re-renders every component that reads texts.
let current: string = startLanguage()
const listeners = new Set<() => void>()

export function getLanguage(): string {
  return current
}

let requested: string = current

function apply(code: string): void {
  if (code === current) return
  current = code
  for (const l of [...listeners]) l()
}

/**
 * Switches the interface language; one whose texts are not loaded yet
 * switches once they are, so the screen never shows a half-translated frame.
 * The last request wins when several overlap.
 */
export function changeLanguage(code: string): void {
  requested = code
  if (!needsLoading(code)) {
    apply(code)
    return
  }
  void loadDictionary(code).then(() => {
    if (requested === code) apply(code)
  })
}

/** Resolves once the current language's texts are loaded; the entry waits for it before the first frame. */
export function languageReady(): Promise<void> {
  return loadDictionary(current)
}

function subscribe(listener: () => void): () => void {
  listeners.add(listener)
  return () => {
    listeners.delete(listener)
  }
}

/** Text of key in the current language, placeholders filled from values. */
export function t(key: string, values?: TValues): string {
  return translate(DICTIONARIES, current, key, values)
}

/** A list value of the dictionaries (e.g. byte units) in the current language. */
export function tList(key: string): string[] {
  return translateList(DICTIONARIES, current, key)
}

export type TFunction = (key: string, values?: TValues) => string

export interface I18n {
  t: TFunction
  tList: (key: string) => string[]
  lang: string
  changeLanguage: (code: string) => void
}

/** Texts for components: re-renders on every language switch. */
export function useI18n(): I18n {
  const lang = useSyncExternalStore(subscribe, getLanguage, getLanguage)
  // New function identities per language so memoised children pick up the switch.
  const tl = useCallback((key: string, values?: TValues) => translate(DICTIONARIES, lang, key, values), [lang])
  const ll = useCallback((key: string) => translateList(DICTIONARIES, lang, key), [lang])
  return useMemo(() => ({ t: tl, tList: ll, lang, changeLanguage }), [tl, ll, lang])
}
