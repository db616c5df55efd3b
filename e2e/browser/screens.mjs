#!/usr/bin/env node
// Regenerates the screenshots of the sign-in card under docs/screens/: the
// three languages, light and dark. Builds the client into its own directory
// (no backend needed: a signed-out visitor reads nothing) and drives Debian's
// Chromium. Run: node e2e/browser/screens.mjs
import { spawnSync } from "node:child_process"
import { existsSync, mkdirSync, readFileSync, statSync } from "node:fs"
import { createServer } from "node:http"
import path from "node:path"
import { fileURLToPath } from "node:url"
import { chromium } from "playwright-core"

const ROOT = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "../..")
const OUT_DIR = path.join(ROOT, "build/screens-dist")
const SHOTS = path.join(ROOT, "docs/screens")
const TYPES = {
  ".html": "text/html",
  ".js": "text/javascript",
  ".css": "text/css",
  ".svg": "image/svg+xml",
  ".png": "image/png",
  ".webp": "image/webp",
  ".woff2": "font/woff2",
  ".webmanifest": "application/manifest+json",
}

const build = spawnSync("npx", ["vite", "build", "--outDir", OUT_DIR, "--emptyOutDir", "--logLevel", "warn"], {
  cwd: ROOT,
  // Port 9 has nothing listening: the screens must not depend on a backend.
  env: {
    ...process.env,
    VITE_BACKEND_URL: "http://127.0.0.1:9",
    VITE_PUBLISHABLE_KEY: "screens",
    VITE_PRODUCT_SITE: "https://kelvoria.example",
  },
  stdio: "inherit",
})
if (build.status !== 0) process.exit(build.status ?? 1)

const server = createServer((req, res) => {
  const pathname = decodeURIComponent(new URL(req.url ?? "/", "http://x").pathname)
  let file = path.join(OUT_DIR, pathname)
  if (!file.startsWith(OUT_DIR + path.sep) || !existsSync(file) || !statSync(file).isFile())
    file = path.join(OUT_DIR, "index.html")
  res.writeHead(200, { "Content-Type": TYPES[path.extname(file)] ?? "application/octet-stream" })
  res.end(readFileSync(file))
})
await new Promise((r) => server.listen(0, "127.0.0.1", r))
const base = `http://127.0.0.1:${server.address().port}`

const browser = await chromium.launch({
  executablePath: "/usr/bin/chromium",
  args: [
    "--headless",
    "--no-sandbox",
    "--disable-gpu",
    "--no-first-run",
    "--disable-background-networking",
    "--disable-component-update",
    "--disable-sync",
  ],
})
mkdirSync(SHOTS, { recursive: true })
try {
  for (const mode of ["light", "dark"]) {
    for (const lang of ["en", "ru", "es"]) {
      const context = await browser.newContext({ viewport: { width: 960, height: 720 }, colorScheme: mode })
      await context.addInitScript(
        (m) => window.localStorage.setItem("prefs.cache", JSON.stringify({ "ui.mode": m })),
        mode,
      )
      const page = await context.newPage()
      await page.goto(`${base}/?lang=${lang}`)
      await page.getByRole("tab").first().waitFor()
      await page.evaluate(() => document.fonts.ready)
      const file = path.join(SHOTS, `sign-in-${lang}-${mode}.png`)
      await page.screenshot({ path: file })
      console.log(`wrote ${path.relative(ROOT, file)}`)
      await context.close()
    }
  }
} finally {
  await browser.close()
  server.close()
}
