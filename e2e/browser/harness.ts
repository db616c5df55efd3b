// Shared pieces of the browser suites: a static web host for dist/ that
// behaves like the deployment target (files as themselves, every other path
// rewritten to the boot page per _redirects) and Debian's Chromium driven
// through playwright-core (never a downloaded browser).
import { existsSync, readFileSync, statSync } from "node:fs"
import { createServer, type Server } from "node:http"
import type { AddressInfo } from "node:net"
import path from "node:path"
import { fileURLToPath } from "node:url"
import { chromium, type Browser } from "playwright-core"

export const ROOT = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "../..")
export const DIST = path.join(ROOT, "dist")

const TYPES: Record<string, string> = {
  ".html": "text/html; charset=utf-8",
  ".js": "text/javascript",
  ".mjs": "text/javascript",
  ".css": "text/css",
  ".json": "application/json",
  ".webmanifest": "application/manifest+json",
  ".svg": "image/svg+xml",
  ".png": "image/png",
  ".webp": "image/webp",
  ".woff2": "font/woff2",
  ".ico": "image/vnd.microsoft.icon",
  ".txt": "text/plain",
}

interface Rewrite {
  from: string
  to: string
  status: number
}

/** The rules of _redirects: "from to [status]" per line, "*" only as a trailing splat. */
export function parseRedirects(text: string): Rewrite[] {
  return text
    .split("\n")
    .map((l) => l.trim())
    .filter((l) => l !== "" && !l.startsWith("#"))
    .map((l) => {
      const [from, to, status] = l.split(/\s+/)
      return { from: from, to: to, status: Number(status ?? 301) }
    })
}

function matches(rule: string, pathname: string): boolean {
  return rule.endsWith("*") ? pathname.startsWith(rule.slice(0, -1)) : rule === pathname
}

export interface StaticHost {
  url: string
  /** The built client it serves. */
  dir: string
  requests: string[]
  close(): Promise<void>
}

export async function startStaticHost(dir = DIST): Promise<StaticHost> {
  if (!existsSync(path.join(dir, "index.html"))) throw new Error(`${dir}/index.html is missing: build the client first`)
  const redirectsFile = path.join(dir, "_redirects")
  const rules = existsSync(redirectsFile) ? parseRedirects(readFileSync(redirectsFile, "utf8")) : []
  const requests: string[] = []

  const fileFor = (pathname: string): string | null => {
    const file = path.join(dir, pathname)
    if (!file.startsWith(dir + path.sep)) return null
    return existsSync(file) && statSync(file).isFile() ? file : null
  }

  const server: Server = createServer((req, res) => {
    const url = new URL(req.url ?? "/", "http://host")
    requests.push(url.pathname)
    let pathname = decodeURIComponent(url.pathname)
    if (pathname === "/") pathname = "/index.html"
    let file = fileFor(pathname)
    let status = 200
    if (!file) {
      // Files that exist are served as themselves; only then do the rules apply.
      const rule = rules.find((r) => matches(r.from, pathname))
      if (rule && rule.status === 200) file = fileFor(rule.to)
      else if (rule) {
        res.writeHead(rule.status, { Location: rule.to }).end()
        return
      }
      if (!file) status = 404
    }
    if (!file) {
      res.writeHead(status, { "Content-Type": "text/plain" }).end("not found")
      return
    }
    res.writeHead(status, {
      "Content-Type": TYPES[path.extname(file)] ?? "application/octet-stream",
      "Cache-Control": "no-store",
    })
    res.end(readFileSync(file))
  })
  await new Promise<void>((resolve) => server.listen(0, "127.0.0.1", resolve))
  const { port } = server.address() as AddressInfo
  return {
    url: `http://127.0.0.1:${port}`,
    dir,
    requests,
    close: () => new Promise<void>((resolve) => server.close(() => resolve())),
  }
}

export const CHROMIUM_ARGS = [
  "--headless",
  "--no-sandbox",
  "--disable-gpu",
  "--no-first-run",
  "--disable-background-networking",
  "--disable-component-update",
  "--disable-sync",
]

/** Debian's Chromium; playwright-core gives every launch a fresh profile directory. */
export function launchChromium(): Promise<Browser> {
  return chromium.launch({ executablePath: "/usr/bin/chromium", headless: true, args: CHROMIUM_ARGS })
}
