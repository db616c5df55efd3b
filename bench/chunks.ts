// Brotli sizes of a client build's chunks as the browser meets them: the
// entry, what the entry loads before the first frame (the start), the shell
// a signed-in start adds, and what the home page adds on top.
import { readdirSync, readFileSync } from "node:fs"
import path from "node:path"
import { fileURLToPath } from "node:url"
import { brotliCompressSync, constants } from "node:zlib"

/**
 * A signed-in start (entry, application and shell, before any page) stays
 * under this many brotli bytes; the desktop host serves brotli at quality 11.
 */
export const START_BUDGET = 250 * 1024

export interface ChunkSizes {
  entry: number
  /** Entry and application: what the sign-in screen needs. */
  start: number
  startChunks: number
  /** The shell a signed-in start loads beside it, before any page. */
  shell: number
  shellChunks: number
  home: number
  homeChunks: number
  /** Loaded only inside the mobile wrapper: never part of a browser's or the desktop's start. */
  mobile: number
  mobileChunks: number
  /** Each language's texts by its code, which a user of that language loads before the first frame. */
  languages: Record<string, number>
}

/** One language's texts, fetched only by a user of that language (or for a missing text, English). */
export const LANGUAGE_CHUNK = /^dictionary-[\w-]+\.js$/

/** Chunks of the mobile wrapper's code, which the client imports only behind its platform test. */
export const MOBILE_ONLY_CHUNK = /^(?:Mobile|mobile)\w*-[\w-]+\.js$/

function brotli(bytes: Buffer): number {
  return brotliCompressSync(bytes, {
    params: { [constants.BROTLI_PARAM_QUALITY]: 11, [constants.BROTLI_PARAM_LGWIN]: 24 },
  }).length
}

const STATIC = /import\s*(?:[\w$*{},\s]+from\s*)?["'`]\.\/([\w.-]+\.js)["'`]/g
const DYNAMIC = /import\(\s*["'`]\.\/([\w.-]+\.js)["'`]\s*\)/g

function imports(code: string, re: RegExp): string[] {
  return [...code.matchAll(re)].map((m) => m[1])
}

const I18N = path.join(path.dirname(fileURLToPath(import.meta.url)), "..", "client", "i18n")

/** The language of a texts chunk: the one whose word for "cancel" it holds. */
function languageOf(code: string): string {
  for (const lang of readdirSync(I18N)) {
    let cancel: unknown
    try {
      cancel = (
        JSON.parse(readFileSync(path.join(I18N, lang, "common.json"), "utf8")) as { common?: { cancel?: unknown } }
      ).common?.cancel
    } catch {
      continue
    }
    if (typeof cancel === "string" && [`"${cancel}"`, `\`${cancel}\``].some((q) => code.includes(q))) return lang
  }
  return "?"
}

/** Reads dist/index.html for the entry, then follows the built chunks' imports. */
export function chunkSizes(dist: string): ChunkSizes {
  const assets = path.join(dist, "assets")
  const html = readFileSync(path.join(dist, "index.html"), "utf8")
  // A module script in the markup, or one the boot page adds from its inline script.
  const entry = html.match(/type[=:]\s*["'`]module["'`][^>\]]*?src[=:]\s*["'`]\/assets\/([\w.-]+\.js)["'`]/)?.[1]
  if (!entry) throw new Error(`no module entry in ${dist}/index.html`)
  const code = new Map<string, string>()
  const read = (f: string) => {
    let c = code.get(f)
    if (c === undefined) code.set(f, (c = readFileSync(path.join(assets, f), "utf8")))
    return c
  }
  const closure = (roots: string[], have: ReadonlySet<string> = new Set()) => {
    const out = new Set<string>()
    const todo = roots.filter((f) => !have.has(f))
    while (todo.length > 0) {
      const f = todo.pop() as string
      if (out.has(f) || have.has(f)) continue
      out.add(f)
      todo.push(...imports(read(f), STATIC))
    }
    return out
  }
  const size = (files: Iterable<string>) => {
    let n = 0
    for (const f of files) n += brotli(Buffer.from(read(f)))
    return n
  }
  // The entry's own dynamic imports are the application it loads at once;
  // the pages and editors further down load on demand.
  const start = closure([
    entry,
    ...imports(read(entry), DYNAMIC).filter((f) => !MOBILE_ONLY_CHUNK.test(f) && !LANGUAGE_CHUNK.test(f)),
  ])
  const named = (name: string) => readdirSync(assets).filter((f) => new RegExp(`^${name}-[\\w-]+\\.js$`).test(f))
  const shell = closure(named("AppShell"), start)
  const home = closure(named("HomePage"), new Set([...start, ...shell]))
  const leaked = [...start, ...shell].filter((f) => MOBILE_ONLY_CHUNK.test(f))
  if (leaked.length > 0) throw new Error(`the start loads mobile-only chunks: ${leaked.join(", ")}`)
  const mobileRoots = readdirSync(assets).filter((f) => MOBILE_ONLY_CHUNK.test(f))
  const mobile = closure(mobileRoots, new Set([...start, ...shell]))
  return {
    entry: size([entry]),
    start: size(start),
    startChunks: start.size,
    shell: size(shell),
    shellChunks: shell.size,
    home: size(home),
    homeChunks: home.size,
    mobile: size(mobile),
    mobileChunks: mobile.size,
    languages: Object.fromEntries(
      readdirSync(assets)
        .filter((f) => LANGUAGE_CHUNK.test(f))
        .map((f) => [languageOf(read(f)), size([f])]),
    ),
  }
}
