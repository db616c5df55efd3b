import { FALLBACK_LANGUAGE } from "./languages"
import type { DictValue, Dictionary } from "./dictionaries"

export type TValues = Record<string, unknown>

const pluralRulesCache = new Map<string, Intl.PluralRules>()

/** CLDR plural category ("one", "few", "many", "other" ...) of count in lang. */
export function pluralCategory(lang: string, count: number): Intl.LDMLPluralRule {
  let rules = pluralRulesCache.get(lang)
  if (!rules) {
    try {
      rules = new Intl.PluralRules(lang)
    } catch {
      rules = new Intl.PluralRules(FALLBACK_LANGUAGE)
    }
    pluralRulesCache.set(lang, rules)
  }
  return rules.select(count)
}

function lookup(dict: Dictionary | undefined, key: string): DictValue | undefined {
  let node: DictValue | undefined = dict
  for (const part of key.split(".")) {
    if (node === null || node === undefined || typeof node !== "object" || Array.isArray(node)) return undefined
    node = node[part]
  }
  return node
}

function lookupString(dict: Dictionary | undefined, key: string): string | undefined {
  const v = lookup(dict, key)
  return typeof v === "string" ? v : undefined
}

/** The text for key in one language; with a count, its plural form comes first. */
function findText(
  dicts: Record<string, Dictionary>,
  lang: string,
  key: string,
  count: number | undefined,
): string | undefined {
  const dict = dicts[lang]
  if (count !== undefined) {
    const forms = [`${key}_${pluralCategory(lang, count)}`, `${key}_other`]
    for (const k of forms) {
      const s = lookupString(dict, k)
      if (s !== undefined) return s
    }
  }
  return lookupString(dict, key)
}

/** Fills {{name}} placeholders; a value that was not given leaves its placeholder visible. */
export function interpolate(text: string, values: TValues | undefined): string {
  if (!values) return text
  return text.replace(/\{\{\s*([\w.]+)\s*\}\}/g, (whole, name: string) => {
    if (!Object.prototype.hasOwnProperty.call(values, name)) return whole
    const v = values[name]
    if (v === undefined) return whole
    // Placeholders take texts and numbers; anything else is written as the platform writes it.
    // eslint-disable-next-line @typescript-eslint/no-base-to-string
    return v === null ? "" : String(v)
  })
}

export function translate(dicts: Record<string, Dictionary>, lang: string, key: string, values?: TValues): string {
  const count = typeof values?.count === "number" && Number.isFinite(values.count) ? values.count : undefined
  const text =
    findText(dicts, lang, key, count) ??
    (lang === FALLBACK_LANGUAGE ? undefined : findText(dicts, FALLBACK_LANGUAGE, key, count))
  return text === undefined ? key : interpolate(text, values)
}

/** A list value (unit names and the like); falls back to English, else empty. */
export function translateList(dicts: Record<string, Dictionary>, lang: string, key: string): string[] {
  for (const l of [lang, FALLBACK_LANGUAGE]) {
    const v = lookup(dicts[l], key)
    if (Array.isArray(v)) return v
  }
  return []
}
