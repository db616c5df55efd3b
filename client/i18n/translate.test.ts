import { describe, expect, it } from "vitest"
import { buildDictionaries, deepMerge } from "./dictionaries"
import { interpolate, pluralCategory, translate, translateList } from "./translate"

const dicts = buildDictionaries({
  "./en/a.json": {
    greet: "Hello, {{name}}",
    only: { en: "English only" },
    nulled: "English for null",
    items_one: "{{count}} item",
    items_other: "{{count}} items",
    plain: "Show more ({{count}})",
    units: ["B", "KB"],
  },
  "./en/b.json": { nested: { deep: { key: "deep text" } } },
  "./ru/a.json": {
    greet: "Привет, {{name}}",
    nulled: null,
    items_one: "{{count}} предмет",
    items_few: "{{count}} предмета",
    items_many: "{{count}} предметов",
    items_other: "{{count}} предмета (дробь)",
    units: ["Б", "КБ"],
  },
  "./es/a.json": { greet: "Hola, {{name}}", items_one: "{{count}} elemento", items_other: "{{count}} elementos" },
  "./notes.txt": "ignored",
})

describe("dictionary loading", () => {
  it("merges every file of a language, nested objects included", () => {
    expect(translate(dicts, "en", "nested.deep.key")).toBe("deep text")
    expect(translate(dicts, "en", "greet", { name: "A" })).toBe("Hello, A")
  })

  it("merges objects deeply and lets later scalars win", () => {
    const merged = deepMerge({ pg: { a: "1", b: { c: "2" } } }, { pg: { b: { d: "3" }, a: "9" } })
    expect(merged).toEqual({ pg: { a: "9", b: { c: "2", d: "3" } } })
  })
})

describe("plural categories", () => {
  it.each([
    ["ru", 1, "one"],
    ["ru", 2, "few"],
    ["ru", 5, "many"],
    ["ru", 11, "many"],
    ["ru", 21, "one"],
    ["ru", 22, "few"],
    ["ru", 25, "many"],
    ["ru", 1.5, "other"],
    ["en", 1, "one"],
    ["en", 0, "other"],
    ["en", 2, "other"],
    ["es", 1, "one"],
    ["es", 5, "other"],
  ] as const)("%s %d -> %s", (lang, n, cat) => {
    expect(pluralCategory(lang, n)).toBe(cat)
  })

  it.each([
    ["ru", 1, "1 предмет"],
    ["ru", 3, "3 предмета"],
    ["ru", 11, "11 предметов"],
    ["ru", 21, "21 предмет"],
    ["ru", 1.5, "1.5 предмета (дробь)"],
    ["en", 1, "1 item"],
    ["en", 0, "0 items"],
    ["es", 1, "1 elemento"],
    ["es", 7, "7 elementos"],
  ] as const)("%s count %d picks its form", (lang, count, text) => {
    expect(translate(dicts, lang, "items", { count })).toBe(text)
  })

  it("falls back to English plural rules when the language lacks the key", () => {
    const d = buildDictionaries({ "./en/a.json": { n_one: "one file", n_other: "{{count}} files" }, "./ru/a.json": {} })
    expect(translate(d, "ru", "n", { count: 1 })).toBe("one file")
    expect(translate(d, "ru", "n", { count: 3 })).toBe("3 files")
  })

  it("a plain key takes a count placeholder without plural forms", () => {
    expect(translate(dicts, "en", "plain", { count: 4 })).toBe("Show more (4)")
  })
})

describe("fallbacks", () => {
  it.each([
    ["missing in ru -> English", "ru", "only.en", "English only"],
    ["null in ru counts as missing", "ru", "nulled", "English for null"],
    ["unknown key -> the key itself", "ru", "no.such.key", "no.such.key"],
    ["unknown language -> English", "de", "greet", "Hello, {{name}}"],
    ["a branch is not a text", "en", "nested.deep", "nested.deep"],
    ["walking through a text", "en", "greet.more", "greet.more"],
  ])("%s", (_name, lang, key, expected) => {
    expect(translate(dicts, lang, key)).toBe(expected)
  })

  it("lists fall back to English, then to empty", () => {
    expect(translateList(dicts, "ru", "units")).toEqual(["Б", "КБ"])
    expect(translateList(dicts, "es", "units")).toEqual(["B", "KB"])
    expect(translateList(dicts, "es", "greet")).toEqual([])
  })
})

describe("placeholders", () => {
  it.each([
    ["fills every occurrence", "{{a}} and {{a}}", { a: 1 }, "1 and 1"],
    ["no escaping of markup", "{{x}}", { x: "<b>&</b>" }, "<b>&</b>"],
    ["spaces inside braces", "{{ name }}!", { name: "Ann" }, "Ann!"],
    ["missing value keeps the placeholder", "Hi {{name}}", {}, "Hi {{name}}"],
    ["null value writes nothing", "Hi {{name}}", { name: null }, "Hi "],
    ["zero is written", "{{n}}", { n: 0 }, "0"],
    ["a value with braces is not filled again", "{{a}}", { a: "{{b}}", b: "x" }, "{{b}}"],
    ["inherited names are not values", "{{toString}}", {}, "{{toString}}"],
  ])("%s", (_name, text, values, expected) => {
    expect(interpolate(text, values)).toBe(expected)
  })
})
