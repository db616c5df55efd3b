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

export const DICTIONARIES: Record<string, Dictionary> = buildDictionaries(
  import.meta.glob("./*/*.json", { eager: true, import: "default" }),
)
