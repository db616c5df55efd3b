#!/usr/bin/env node
// Dictionary check: the three languages carry the same keys, Russian texts are
// translated, placeholders match English, and every key the code asks for exists.
//
//   node scripts/check-i18n.mjs            (from the repository root)
//
// Keys built at run time are declared next to the code with a marker comment:
//   // i18n-keys: misc.typeName.*, pg.type.note
import { readdirSync, readFileSync, statSync } from "node:fs"
import { join, relative, sep } from "node:path"
import { fileURLToPath } from "node:url"

export const LANGS = ["en", "ru", "es"]
const PLURAL_FORMS = { en: ["one", "other"], es: ["one", "other"], ru: ["one", "few", "many", "other"] }
const PLURAL_RE = /^(.*)_(zero|one|two|few|many|other)$/

// Russian texts that are rightly the same as English.
export const RU_SAME_AS_EN_VALUES = [
  "OK",
  "Email",
  "E-mail",
  "kelvoria",
  "Mapbox",
  "OpenStreetMap",
  "Nominatim",
  "PDF",
  "URL",
  "ID",
  "RRULE",
  "Inter",
  "FAQ",
]
// Keys whose text is the same in every language by design (language names).
export const RU_SAME_AS_EN_KEYS = ["lang."]

const isObject = (v) => typeof v === "object" && v !== null && !Array.isArray(v)

function flatten(obj, prefix, out, problems, where) {
  for (const [k, v] of Object.entries(obj)) {
    const key = prefix ? `${prefix}.${k}` : k
    if (isObject(v)) flatten(v, key, out, problems, where)
    else if (v === null)
      continue // counts as missing
    else if (typeof v === "string" || (Array.isArray(v) && v.every((x) => typeof x === "string"))) out.set(key, v)
    else problems.push(`${where}: ${key} is neither a text nor a list of texts`)
  }
}

/** Reads <dictRoot>/<lang>/*.json into one flat key -> value map per language. */
export function loadDictionaries(dictRoot, problems) {
  const dicts = {}
  for (const lang of LANGS) {
    const merged = new Map()
    const origin = new Map()
    let files = []
    try {
      files = readdirSync(join(dictRoot, lang))
        .filter((f) => f.endsWith(".json"))
        .sort()
    } catch {
      problems.push(`${lang}: no dictionary folder`)
    }
    for (const f of files) {
      const where = `${lang}/${f}`
      let data
      try {
        data = JSON.parse(readFileSync(join(dictRoot, lang, f), "utf8"))
      } catch (e) {
        problems.push(`${where}: not valid JSON (${e.message})`)
        continue
      }
      if (!isObject(data)) {
        problems.push(`${where}: the top level is not an object`)
        continue
      }
      const flat = new Map()
      flatten(data, "", flat, problems, where)
      for (const [k, v] of flat) {
        // Which file wins depends on load order: two different texts are a mistake.
        if (merged.has(k) && JSON.stringify(merged.get(k)) !== JSON.stringify(v)) {
          problems.push(`${lang}: ${k} differs between ${origin.get(k)} and ${f}`)
        }
        // A text in one file and a branch in another: the later file would cut the other off.
        for (const other of merged.keys()) {
          if (other.startsWith(k + ".") || k.startsWith(other + ".")) {
            problems.push(`${lang}: ${k} (${f}) and ${other} (${origin.get(other)}) overlap`)
          }
        }
        merged.set(k, v)
        origin.set(k, f)
      }
    }
    dicts[lang] = merged
  }
  return dicts
}

/** base key -> { forms: Map(category -> value) } or { value } */
function group(flat) {
  const out = new Map()
  for (const [k, v] of flat) {
    const m = PLURAL_RE.exec(k)
    if (m && typeof v === "string") {
      const g = out.get(m[1]) ?? { forms: new Map() }
      if (!g.forms) {
        out.set(k, { value: v })
        continue
      }
      g.forms.set(m[2], v)
      out.set(m[1], g)
    } else out.set(k, { value: v })
  }
  return out
}

const placeholders = (text) => new Set([...String(text).matchAll(/\{\{\s*([\w.]+)\s*\}\}/g)].map((m) => m[1]))
const hasLetters = (text) => /\p{L}/u.test(String(text).replace(/\{\{[^}]*\}\}/g, ""))

function texts(entry) {
  if (entry.forms) return [...entry.forms.values()]
  return Array.isArray(entry.value) ? entry.value : [entry.value]
}

export function compareLanguages(dicts) {
  const problems = []
  const groups = Object.fromEntries(LANGS.map((l) => [l, group(dicts[l])]))
  const en = groups.en
  for (const lang of LANGS) {
    const g = groups[lang]
    for (const [key, entry] of g) {
      if (entry.forms) {
        const want = PLURAL_FORMS[lang]
        const missing = want.filter((c) => !entry.forms.has(c))
        const extra = [...entry.forms.keys()].filter((c) => !want.includes(c))
        if (missing.length)
          problems.push(`${lang}: ${key} lacks plural form(s) ${missing.map((c) => "_" + c).join(", ")}`)
        if (extra.length)
          problems.push(
            `${lang}: ${key} has plural form(s) ${extra.map((c) => "_" + c).join(", ")} the language does not use`,
          )
      }
      if (lang === "en") continue
      const ref = en.get(key)
      if (!ref) {
        problems.push(`${lang}: ${key} is not in en`)
        continue
      }
      if (!!ref.forms !== !!entry.forms) {
        problems.push(
          `${lang}: ${key} is ${entry.forms ? "plural" : "plain"} but ${ref.forms ? "plural" : "plain"} in en`,
        )
        continue
      }
      if (
        Array.isArray(ref.value) !== Array.isArray(entry.value) ||
        (Array.isArray(ref.value) && ref.value.length !== entry.value.length)
      ) {
        problems.push(`${lang}: ${key} does not have the shape it has in en`)
        continue
      }
      const refNames = new Set(texts(ref).flatMap((t) => [...placeholders(t)]))
      const names = new Set(texts(entry).flatMap((t) => [...placeholders(t)]))
      for (const n of names)
        if (!refNames.has(n)) problems.push(`${lang}: ${key} uses {{${n}}}, which en does not give`)
      if (!entry.forms)
        for (const n of refNames) if (!names.has(n)) problems.push(`${lang}: ${key} leaves out {{${n}}}`)
    }
    if (lang !== "en") for (const key of en.keys()) if (!g.has(key)) problems.push(`${lang}: ${key} is missing`)
  }

  // Russian must be translated.
  for (const [key, entry] of groups.ru) {
    const ref = en.get(key)
    if (!ref || RU_SAME_AS_EN_KEYS.some((p) => key.startsWith(p))) continue
    const pairs = []
    if (entry.forms && ref.forms)
      for (const [c, v] of entry.forms) pairs.push([v, ref.forms.get(c) ?? ref.forms.get("other")])
    else if (Array.isArray(entry.value)) entry.value.forEach((v, i) => pairs.push([v, ref.value[i]]))
    else pairs.push([entry.value, ref.value])
    for (const [ruText, enText] of pairs) {
      if (ruText === enText && hasLetters(ruText) && !RU_SAME_AS_EN_VALUES.includes(ruText)) {
        problems.push(`ru: ${key} is still English ("${ruText}")`)
      }
    }
  }
  return problems
}

function walk(dir, out) {
  for (const name of readdirSync(dir)) {
    if (name === "node_modules" || name.startsWith(".")) continue
    const p = join(dir, name)
    if (statSync(p).isDirectory()) walk(p, out)
    else if (/\.(ts|tsx)$/.test(name) && !/\.test\.(ts|tsx)$/.test(name) && !name.endsWith(".d.ts")) out.push(p)
  }
  return out
}

const CALL_RE = /(?<![\w$])(?:t|tList)\(\s*(["'`])((?:(?!\1)[^\\\n])+)\1/g
const MARKER_RE = /i18n-keys:\s*([^\n]*)/g

/** Literal keys of t()/tList() calls and the keys named by i18n-keys markers, with where they occur. */
export function usedKeys(source) {
  const keys = []
  for (const m of source.matchAll(CALL_RE)) {
    if (m[1] === "`" && m[2].includes("${")) continue
    keys.push(m[2])
  }
  for (const m of source.matchAll(MARKER_RE)) {
    for (const k of m[1].replace(/\*\/.*$/, "").split(/[\s,]+/)) if (k) keys.push(k)
  }
  return keys
}

export function checkUsedKeys(dicts, sourceRoot) {
  const problems = []
  const en = group(dicts.en)
  const all = [...en.keys()]
  for (const file of walk(sourceRoot, [])) {
    const rel = relative(process.cwd(), file).split(sep).join("/")
    for (const key of usedKeys(readFileSync(file, "utf8"))) {
      if (key.endsWith(".*")) {
        const prefix = key.slice(0, -1)
        if (!all.some((k) => k.startsWith(prefix))) problems.push(`${rel}: no keys under ${key}`)
      } else if (!en.has(key)) problems.push(`${rel}: ${key} is not in the dictionaries`)
    }
  }
  return problems
}

export function checkAll(root) {
  const problems = []
  const dicts = loadDictionaries(join(root, "client", "i18n"), problems)
  problems.push(...compareLanguages(dicts), ...checkUsedKeys(dicts, join(root, "client")))
  return problems
}

if (process.argv[1] && fileURLToPath(import.meta.url) === process.argv[1]) {
  const root = join(fileURLToPath(new URL(".", import.meta.url)), "..")
  const problems = checkAll(root)
  if (problems.length) {
    for (const p of problems) console.error("  " + p)
    console.error(`i18n check failed (${problems.length} problem(s))`)
    process.exit(1)
  }
  console.log("i18n check: dictionaries and used keys agree")
}
