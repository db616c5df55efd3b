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
 * The loaded dictionaries by language. English, the fallback, is part of the
 * start; every other language is its own chunk, fetched only when the
 * interface needs it (see loadDictionary).
 */
export const DICTIONARIES: Record<string, Dictionary> = buildDictionaries(
  import.meta.glob("./en/*.json", { eager: true, import: "default" }),
)

// Each other language's folder has a dictionary module that merges its files.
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

/**
 * Fetches a language's dictionary once. A language without one, or a fetch
 * that fails, leaves the English texts in place rather than no texts.
 */
export async function loadDictionary(lang: string): Promise<void> {
  if (!needsLoading(lang)) return
  const load = LOADERS[lang]
  try {
    DICTIONARIES[lang] ??= await load()
  } catch {
    // Offline with a stale cache: the fallback language still reads.
  }
}
