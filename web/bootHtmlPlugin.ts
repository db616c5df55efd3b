// Fills the boot page's placeholders at build (and dev) time: the theme script
// and the reload guard are the compiled source of the tested functions, and
// the font block either points at a web-font service or at a self-hosted copy
// of Inter emitted into /assets/.
import { createHash } from "node:crypto"
import { readFileSync } from "node:fs"
import path from "node:path"
import { minifySync, type Plugin } from "vite"
import { paintBootTheme } from "../client/boot/themeScript.ts"
import { startAfterFirstFrame, type DeferredTag } from "../client/boot/deferredStart.ts"
import { installReloadGuard, shouldReloadForAssetError } from "../client/boot/reloadGuard.ts"

export interface FontSettings {
  /** Style sheet of the Inter family at a web-font service; empty: self-host. */
  cssUrl: string
  styleHost: string
  fileHost: string
}

type AnyFn = (...args: never[]) => unknown

/** A call of `fn` with the given argument expressions, as one minified script. */
export function inlineCall(fn: AnyFn, args: string[]): string {
  const code = `(${fn.toString()})(${args.join(",")});`
  const out = minifySync("inline.js", code, { compress: true, mangle: true })
  if (out.errors.length > 0) throw new Error(`cannot inline ${fn.name}: ${out.errors[0]?.message}`)
  return out.code.trim()
}

export const THEME_SCRIPT = inlineCall(paintBootTheme, ["window", "document"])
export const RELOAD_GUARD_SCRIPT = inlineCall(installReloadGuard, [
  "window",
  `(${shouldReloadForAssetError.toString()})`,
])

/** How long the boot page waits at most for its first frame before loading the client anyway. */
export const FIRST_FRAME_LATEST_MS = 3000

const ENTITIES: Record<string, string> = { "&amp;": "&", "&quot;": '"', "&#39;": "'", "&lt;": "<", "&gt;": ">" }

function attributesOf(text: string): Record<string, string> {
  const out: Record<string, string> = {}
  for (const m of text.matchAll(/([^\s=/]+)(?:\s*=\s*(?:"([^"]*)"|'([^']*)'|([^\s"'>]+)))?/g)) {
    const raw = m[2] ?? m[3] ?? m[4] ?? ""
    out[m[1].toLowerCase()] = raw.replace(/&(?:amp|quot|#39|lt|gt);/g, (e) => ENTITIES[e])
  }
  return out
}

/**
 * Takes the module scripts, module preloads and style sheets out of the built
 * page's head and has them added back to it, in the same order, by an inline
 * script at the end of the body after the splash's first frame (see
 * client/boot/deferredStart.ts).
 */
export function deferHeadAssets(html: string): string {
  const headEnd = html.indexOf("</head>")
  const bodyEnd = html.lastIndexOf("</body>")
  if (headEnd < 0 || bodyEnd < headEnd) throw new Error("boot page without head and body")
  const tags: DeferredTag[] = []
  const head = html
    .slice(0, headEnd)
    .replace(
      /[ \t]*<(script|link)\b((?:[^>"']|"[^"]*"|'[^']*')*?)\/?>(?:\s*<\/script>)?[ \t]*\n?/g,
      (whole, name: string, attrs: string) => {
        const a = attributesOf(attrs)
        const moved =
          name === "script"
            ? a.type === "module" && a.src !== undefined
            : a.rel === "stylesheet" || a.rel === "modulepreload"
        if (!moved) return whole
        tags.push([name as DeferredTag[0], a])
        return ""
      },
    )
  if (tags.length === 0) return html
  const code = inlineCall(startAfterFirstFrame, ["window", JSON.stringify(tags), String(FIRST_FRAME_LATEST_MS)])
  // Inside a script element "</" could end it early; in a string "<\/" is the same text.
  const script = `<script>${code.replace(/<\//g, "<\\/")}</script>\n  `
  return head + html.slice(headEnd, bodyEnd) + script + html.slice(bodyEnd)
}

const hash8 = (data: Buffer | string) => createHash("sha256").update(data).digest("hex").slice(0, 8)

function escapeAttr(value: string): string {
  return value.replace(/&/g, "&amp;").replace(/"/g, "&quot;").replace(/</g, "&lt;")
}

function originOf(url: string): string {
  try {
    return new URL(url).origin
  } catch {
    return ""
  }
}

interface SelfHostedFont {
  css: { fileName: string; source: string }
  files: Array<{ fileName: string; source: Buffer }>
}

/**
 * The variable Inter faces (all scripts the interface needs) renamed to the
 * family "Inter" that the theme asks for, limited to weights 400-700, with
 * hashed names under /assets/ like every other built file.
 */
export function selfHostedFont(fontDir: string): SelfHostedFont {
  const css = readFileSync(path.join(fontDir, "index.css"), "utf8")
  const files: SelfHostedFont["files"] = []
  const rewritten = css
    .replace(/font-family:\s*'Inter Variable'/g, "font-family: 'Inter'")
    .replace(/font-weight:\s*100 900/g, "font-weight: 400 700")
    .replace(/url\(\.\/files\/([\w.-]+)\.woff2\)/g, (_m, base: string) => {
      const source = readFileSync(path.join(fontDir, "files", `${base}.woff2`))
      const fileName = `assets/${base}-${hash8(source)}.woff2`
      files.push({ fileName, source })
      return `url(/${fileName})`
    })
  return { css: { fileName: `assets/inter-${hash8(rewritten)}.css`, source: rewritten }, files }
}

export function fontTags(font: FontSettings, selfHostedCss: string): string {
  if (font.cssUrl === "") return `<link rel="stylesheet" href="/${selfHostedCss}" />`
  const styleHost = font.styleHost || originOf(font.cssUrl)
  const tags: string[] = []
  if (styleHost) tags.push(`<link rel="preconnect" href="${escapeAttr(styleHost)}" />`)
  if (font.fileHost) tags.push(`<link rel="preconnect" href="${escapeAttr(font.fileHost)}" crossorigin />`)
  tags.push(`<link rel="stylesheet" href="${escapeAttr(font.cssUrl)}" />`)
  return tags.join("\n    ")
}

export function bootHtml(font: FontSettings, fontDir: string): Plugin[] {
  let hosted: SelfHostedFont | null = null
  const getHosted = () => (hosted ??= selfHostedFont(fontDir))
  let building = false
  const scripts: Plugin = {
    name: "kelvoria-boot-scripts",
    transformIndexHtml: {
      order: "pre",
      handler: (html) =>
        html
          .replace("<!-- boot:theme-script -->", `<script>${THEME_SCRIPT}</script>`)
          .replace("<!-- boot:reload-guard -->", `<script>${RELOAD_GUARD_SCRIPT}</script>`),
    },
  }
  // After the bundler's own pass over the page, so it does not try to resolve
  // the self-hosted style sheet that is emitted below.
  const fonts: Plugin = {
    name: "kelvoria-boot-font",
    configResolved(config) {
      building = config.command === "build"
    },
    buildStart() {
      if (font.cssUrl !== "" || !building) return
      const h = getHosted()
      for (const f of h.files) this.emitFile({ type: "asset", fileName: f.fileName, source: f.source })
      this.emitFile({ type: "asset", fileName: h.css.fileName, source: h.css.source })
    },
    configureServer(server) {
      // The dev server has no emitted assets: answer the font paths from memory.
      if (font.cssUrl !== "") return
      server.middlewares.use((req, res, next) => {
        const h = getHosted()
        const url = (req.url ?? "").split("?")[0]
        const woff = h.files.find((f) => url === `/${f.fileName}`)
        if (url === `/${h.css.fileName}`) {
          res.setHeader("Content-Type", "text/css")
          res.end(h.css.source)
        } else if (woff) {
          res.setHeader("Content-Type", "font/woff2")
          res.end(woff.source)
        } else next()
      })
    },
    transformIndexHtml: {
      order: "post",
      handler(html) {
        const tags = fontTags(font, font.cssUrl === "" ? getHosted().css.fileName : "")
        const replaced = html.replace("<!-- boot:font -->", tags)
        if (replaced.includes("<!-- boot:")) throw new Error("boot page placeholder left unfilled")
        // The dev server's page keeps its scripts where they are: its own client
        // script must run first.
        return building ? deferHeadAssets(replaced) : replaced
      },
    },
  }
  return [scripts, fonts]
}
