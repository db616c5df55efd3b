// The dictionary check that the test command runs, tried on small fixtures.
import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from "node:fs"
import { tmpdir } from "node:os"
import { dirname, join } from "node:path"
import { afterEach, describe, expect, it } from "vitest"
import { checkAll, usedKeys } from "./check-i18n.mjs"

type Files = Record<string, unknown>

const BASE: Files = {
  "client/i18n/en/a.json": {
    common: { save: "Save", units: ["B", "KB"] },
    lang: { en: "English" },
    n_one: "{{count}} file",
    n_other: "{{count}} files",
    greet: "Hi, {{name}}",
    ok: "OK",
    sep: "{{a}} · {{b}}",
  },
  "client/i18n/ru/a.json": {
    common: { save: "Сохранить", units: ["Б", "КБ"] },
    lang: { en: "English" },
    n_one: "{{count}} файл",
    n_few: "{{count}} файла",
    n_many: "{{count}} файлов",
    n_other: "{{count}} файла",
    greet: "Привет, {{name}}",
    ok: "OK",
    sep: "{{a}} · {{b}}",
  },
  "client/i18n/es/a.json": {
    common: { save: "Guardar", units: ["B", "KB"] },
    lang: { en: "English" },
    n_one: "{{count}} archivo",
    n_other: "{{count}} archivos",
    greet: "Hola, {{name}}",
    ok: "OK",
    sep: "{{a}} · {{b}}",
  },
  "client/app.tsx": 't("common.save"); t("n", { count: 2 }); tList("common.units")\n',
}

let dirs: string[] = []
afterEach(() => {
  for (const d of dirs) rmSync(d, { recursive: true, force: true })
  dirs = []
})

function run(files: Files): string[] {
  const root = mkdtempSync(join(tmpdir(), "i18n-check-"))
  dirs.push(root)
  for (const [path, content] of Object.entries(files)) {
    if (content === undefined) continue
    const p = join(root, path)
    mkdirSync(dirname(p), { recursive: true })
    writeFileSync(p, typeof content === "string" ? content : JSON.stringify(content))
  }
  return checkAll(root)
}

function edit(path: string, change: (d: Record<string, unknown>) => void): Files {
  const copy = structuredClone(BASE[path]) as Record<string, unknown>
  change(copy)
  return { ...BASE, [path]: copy }
}

describe("dictionary check", () => {
  it("accepts consistent dictionaries", () => {
    expect(run(BASE)).toEqual([])
  })

  it.each<[string, Files, string]>([
    ["a key missing in es", edit("client/i18n/es/a.json", (d) => delete d.greet), "es: greet is missing"],
    ["a key only in ru", edit("client/i18n/ru/a.json", (d) => (d.extra = "Лишний")), "ru: extra is not in en"],
    [
      "an untranslated Russian text",
      edit("client/i18n/ru/a.json", (d) => (d.greet = "Hi, {{name}}")),
      'ru: greet is still English ("Hi, {{name}}")',
    ],
    [
      "an untranslated Russian unit",
      edit("client/i18n/ru/a.json", (d) => ((d.common as Files).units = ["Б", "KB"])),
      'ru: common.units is still English ("KB")',
    ],
    [
      "a Russian plural without _many",
      edit("client/i18n/ru/a.json", (d) => delete d.n_many),
      "ru: n lacks plural form(s) _many",
    ],
    [
      "a Spanish plural with _few",
      edit("client/i18n/es/a.json", (d) => (d.n_few = "x")),
      "es: n has plural form(s) _few",
    ],
    [
      "a mistyped placeholder",
      edit("client/i18n/es/a.json", (d) => (d.greet = "Hola, {{nombre}}")),
      "es: greet uses {{nombre}}",
    ],
    ["a dropped placeholder", edit("client/i18n/es/a.json", (d) => (d.sep = "{{a}}")), "es: sep leaves out {{b}}"],
    [
      "a list of another length",
      edit("client/i18n/es/a.json", (d) => ((d.common as Files).units = ["B"])),
      "es: common.units does not have the shape",
    ],
    [
      "a list where en has a text",
      edit("client/i18n/es/a.json", (d) => (d.greet = ["Hola"])),
      "es: greet does not have the shape",
    ],
    ["a null value counts as missing", edit("client/i18n/ru/a.json", (d) => (d.greet = null)), "ru: greet is missing"],
    ["broken JSON", { ...BASE, "client/i18n/ru/b.json": "{ nope" }, "ru/b.json: not valid JSON"],
    [
      "two files disagreeing on a key",
      { ...BASE, "client/i18n/en/b.json": { greet: "Hello, {{name}}" } },
      "en: greet differs between a.json and b.json",
    ],
    [
      "a text in one file, a branch in another",
      { ...BASE, "client/i18n/en/b.json": { greet: { x: "y" } } },
      "en: greet.x (b.json) and greet (a.json) overlap",
    ],
    [
      "code asking for a missing key",
      { ...BASE, "client/x.ts": 'const s = t("common.nope")' },
      "client/x.ts: common.nope is not in the dictionaries",
    ],
    [
      "a marker naming a missing family",
      { ...BASE, "client/x.ts": "// i18n-keys: misc.typeName.*\n" },
      "client/x.ts: no keys under misc.typeName.*",
    ],
  ])("finds %s", (_name, files, problem) => {
    const problems = run(files)
    expect(
      problems.some((p) => p.includes(problem)),
      problems.join("\n"),
    ).toBe(true)
  })

  it.each<[string, Files]>([
    ["identical duplicates across files", { ...BASE, "client/i18n/ru/b.json": { greet: "Привет, {{name}}" } }],
    ["tests are not scanned", { ...BASE, "client/x.test.ts": 't("not.a.key")' }],
    ["a marker naming an existing family", { ...BASE, "client/x.ts": "// i18n-keys: common.*, greet\n" }],
    ["built keys are left to markers", { ...BASE, "client/x.ts": "t(`misc.${kind}`)\n" }],
  ])("does not complain about %s", (_name, files) => {
    expect(run(files)).toEqual([])
  })
})

describe("used keys", () => {
  it.each<[string, string[]]>([
    [`t("a.b")`, ["a.b"]],
    [`t('a.b', { n: 1 })`, ["a.b"]],
    ["t(\n  'a.b',\n  {})", ["a.b"]],
    ["i18n.t(`a.b`)", ["a.b"]],
    ["tList('u.v')", ["u.v"]],
    ["format('a.b'); at('c'); t(key)", []],
    ["t(`a.${x}`)", []],
    ["/* i18n-keys: x.y, z.* */", ["x.y", "z.*"]],
  ])("%s", (src, keys) => {
    expect(usedKeys(src)).toEqual(keys)
  })
})
