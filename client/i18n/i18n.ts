import { useCallback, useMemo, useSyncExternalStore } from "react"
import { DICTIONARIES, isLoaded, loadDictionary, needsLoading } from "./dictionaries"
import { FALLBACK_LANGUAGE } from "./languages"
import { translate, translateList, type TValues } from "./translate"
import { startLanguage } from "./startLanguage"

// The current interface language is one module-level value with subscribers,
// so a language switch re-renders every component that reads texts. The
// revision also moves when the fallback texts arrive after a missing text.
let current: string = startLanguage()
let revision = 0
let snapshot = `${revision}:${current}`
const listeners = new Set<() => void>()

export function getLanguage(): string {
  return current
}

let requested: string = current

function notify(): void {
  snapshot = `${++revision}:${current}`
  for (const l of [...listeners]) l()
}

function apply(code: string): void {
  if (code === current) return
  current = code
  notify()
}

/**
 * Switches the interface language; one whose texts are not loaded yet
 * switches once they are, so the screen never shows a half-translated frame.
 * The last request wins when several overlap. A language whose texts cannot
 * be fetched switches anyway and reads in English; with no texts at all the
 * screen keeps its language.
 */
export function changeLanguage(code: string): void {
  requested = code
  if (!needsLoading(code)) {
    apply(code)
    return
  }
  void loadDictionary(code).then(async (loaded) => {
    const readable = loaded || (await loadFallback())
    if (readable && requested === code) apply(code)
  })
}

let fallbackAsked = false

/** English, for texts the current language lacks; listeners re-read once it is there. */
function loadFallback(): Promise<boolean> {
  return loadDictionary(FALLBACK_LANGUAGE).then((loaded) => {
    if (loaded) notify()
    return loaded
  })
}

// A missing text asks for English once; until it arrives the key shows.
function missed(): void {
  if (fallbackAsked || !needsLoading(FALLBACK_LANGUAGE)) return
  fallbackAsked = true
  void loadFallback().then((loaded) => {
    if (!loaded) fallbackAsked = false
  })
}

/**
 * Resolves once the current language's texts are loaded, or English in their
 * place when they cannot be fetched; false when no texts could be fetched at
 * all. The entry waits for it before the first frame.
 */
export async function languageReady(): Promise<boolean> {
  if (await loadDictionary(current)) return true
  return (await loadDictionary(FALLBACK_LANGUAGE)) || isLoaded(current)
}

function subscribe(listener: () => void): () => void {
  listeners.add(listener)
  return () => {
    listeners.delete(listener)
  }
}

function text(lang: string, key: string, values?: TValues): string {
  const out = translate(DICTIONARIES, lang, key, values)
  if (out === key) missed()
  return out
}

function list(lang: string, key: string): string[] {
  const out = translateList(DICTIONARIES, lang, key)
  if (out.length === 0) missed()
  return out
}

/** Text of key in the current language, placeholders filled from values. */
export function t(key: string, values?: TValues): string {
  return text(current, key, values)
}

/** A list value of the dictionaries (e.g. byte units) in the current language. */
export function tList(key: string): string[] {
  return list(current, key)
}

export type TFunction = (key: string, values?: TValues) => string

export interface I18n {
  t: TFunction
  tList: (key: string) => string[]
  lang: string
  changeLanguage: (code: string) => void
}

const getSnapshot = () => snapshot
const langOf = (snap: string) => snap.slice(snap.indexOf(":") + 1)

/** Texts for components: re-renders on every language switch. */
export function useI18n(): I18n {
  const snap = useSyncExternalStore(subscribe, getSnapshot, getSnapshot)
  const lang = langOf(snap)
  // New function identities per language (and per arrival of the fallback)
  // so memoised children pick up the change.
  const tl = useCallback((key: string, values?: TValues) => text(langOf(snap), key, values), [snap])
  const ll = useCallback((key: string) => list(langOf(snap), key), [snap])
  return useMemo(() => ({ t: tl, tList: ll, lang, changeLanguage }), [tl, ll, lang])
}
