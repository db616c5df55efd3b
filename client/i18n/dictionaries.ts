/// <reference types="vite/client" />
// Every client/i18n/<lang>/*.json file is picked up here and deep-merged into
// one dictionary per language, so each feature can ship its own texts file.

export type DictValue = string | string[] | null | Dictionary
export interface Dictionary {
  [key: string]: DictValue
}

function isPlainObject(v: unknown): v is Dictionary {
  return typeof v === "object" && v !== null && !Array.isArray(v)
}

/** Merges b into a copy of a: objects recursively, any other value replaces. */
export function deepMerge(a: Dictionary, b: Dictionary): Dictionary {
  const out: Dictionary = { ...a }
  for (const [k, v] of Object.entries(b)) {
    const prev = out[k]
    out[k] = isPlainObject(prev) && isPlainObject(v) ? deepMerge(prev, v) : v
  }
  return out
}

/** Merges one language's "./<file>.json" modules in path order. */
export function mergeFiles(modules: Record<string, unknown>): Dictionary {
  let out: Dictionary = {}
  for (const path of Object.keys(modules).sort()) {
    const content = modules[path]
    if (isPlainObject(content)) out = deepMerge(out, content)
  }
  return out
}

/** Groups "./<lang>/<file>.json" modules by language, merged in path order. */
export function buildDictionaries(modules: Record<string, unknown>): Record<string, Dictionary> {
  const out: Record<string, Dictionary> = {}
  for (const path of Object.keys(modules).sort()) {
    const m = /^\.\/([^/]+)\/[^/]+\.json$/.exec(path)
    const content = modules[path]
    if (!m || !isPlainObject(content)) continue
    const lang = m[1]
    out[lang] = deepMerge(out[lang] ?? {}, content)
  }
  return out
}

/**
 * The loaded dictionaries by language. Every language, English included, is
 * its own chunk: the start fetches only the interface language's, and English
 * only when a text is missing there (see loadDictionary).
 */
export const DICTIONARIES: Record<string, Dictionary> = {}

// Each language's folder has a dictionary module that merges its files.
const LOADERS: Record<string, () => Promise<Dictionary>> = Object.fromEntries(
  Object.entries(import.meta.glob<Dictionary>("./*/dictionary.ts", { import: "default" })).map(([file, load]) => [
    file.split("/")[1],
    load,
  ]),
)

/** True while a language has texts of its own that are not loaded yet. */
export function needsLoading(lang: string): boolean {
  return !(lang in DICTIONARIES) && lang in LOADERS
}

/** True once a language's texts are there. */
export function isLoaded(lang: string): boolean {
  return lang in DICTIONARIES
}

const pending = new Map<string, Promise<boolean>>()

/**
 * Fetches a language's dictionary once; overlapping requests share one fetch.
 * Resolves to whether its texts are there. A failed fetch (offline with a
 * stale cache) resolves to false and may be retried by a later request.
 */
export function loadDictionary(lang: string): Promise<boolean> {
  if (!needsLoading(lang)) return Promise.resolve(isLoaded(lang))
  let running = pending.get(lang)
  if (!running) {
    running = LOADERS[lang]()
      .then((dict) => {
        DICTIONARIES[lang] ??= dict
        return true
      })
      .catch(() => false)
      .finally(() => pending.delete(lang))
    pending.set(lang, running)
  }
  return running
}
