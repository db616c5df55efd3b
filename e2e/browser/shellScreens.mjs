#!/usr/bin/env node
// Regenerates the screenshots of the application shell under docs/screens/:
// the wide and the phone layout, light and dark, every language once. The
// client is built into its own directory and its backend is answered inside
// the browser with fixed data (a signed-in administrator with a few badges),
// so the pictures do not depend on a running backend.
// Run: node e2e/browser/shellScreens.mjs
import { spawnSync } from "node:child_process"
import { existsSync, mkdirSync, readFileSync, statSync } from "node:fs"
import { createServer } from "node:http"
import path from "node:path"
import { fileURLToPath } from "node:url"
import { chromium } from "playwright-core"

const ROOT = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "../..")
const OUT_DIR = path.join(ROOT, "build/shell-screens-dist")
const SHOTS = path.join(ROOT, "docs/screens")
const BACKEND = "http://127.0.0.1:9"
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

const SHOTS_TO_TAKE = [
  { name: "shell-wide-light-en", layout: "wide", mode: "light", lang: "en", path: "/tasks" },
  { name: "shell-wide-dark-ru", layout: "wide", mode: "dark", lang: "ru", path: "/journal" },
  { name: "shell-phone-light-es", layout: "phone", mode: "light", lang: "es", path: "/notes", sheet: true },
  { name: "shell-phone-dark-en", layout: "phone", mode: "dark", lang: "en", path: "/chats" },
]

const USER = { id: "7d0c1c52-2f4e-4b7e-9d31-6a0d2f1c9e10", email: "ada@example.org" }

function unsignedJwt(claims) {
  const part = (o) => Buffer.from(JSON.stringify(o)).toString("base64url")
  return `${part({ alg: "HS256", typ: "JWT" })}.${part(claims)}.c2lnbmF0dXJl`
}

const build = spawnSync("npx", ["vite", "build", "--outDir", OUT_DIR, "--emptyOutDir", "--logLevel", "warn"], {
  cwd: ROOT,
  env: {
    ...process.env,
    VITE_BACKEND_URL: BACKEND,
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

/** The backend's answers for one picture. */
function answer(pathname, shot) {
  if (pathname === "/auth/v1/user")
    return { id: USER.id, email: USER.email, aud: "authenticated", role: "authenticated" }
  if (pathname === "/rest/v1/user_prefs")
    return [
      { key: "ui.mode", value: shot.mode },
      { key: "i18n.lang", value: shot.lang },
    ]
  const rpc = pathname.replace("/rest/v1/rpc/", "")
  if (rpc === "my_status") return [{ approved: true, is_admin: true, display_name: "Ada Lovelace", email: USER.email }]
  if (rpc === "nav_badges")
    return [
      { key: "task", cnt: 2 },
      { key: "chat", cnt: 1 },
      { key: "chat_unread", cnt: 3 },
      { key: "important:task", cnt: 1 },
    ]
  if (rpc === "changed_items")
    return [
      { id: "n1", item_type: "note" },
      { id: "e1", item_type: "event" },
    ]
  if (rpc === "commented_items") return [{ id: "c1", item_type: "chat" }]
  return []
}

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
  for (const shot of SHOTS_TO_TAKE) {
    const phone = shot.layout === "phone"
    const context = await browser.newContext({
      viewport: phone ? { width: 390, height: 780 } : { width: 1200, height: 720 },
      ...(phone ? { hasTouch: true, isMobile: true, deviceScaleFactor: 2 } : {}),
      colorScheme: shot.mode,
    })
    const now = Math.floor(Date.now() / 1000)
    const session = {
      access_token: unsignedJwt({
        sub: USER.id,
        email: USER.email,
        role: "authenticated",
        aud: "authenticated",
        exp: now + 86400,
      }),
      refresh_token: "screens",
      token_type: "bearer",
      expires_in: 86400,
      expires_at: now + 86400,
      user: {
        id: USER.id,
        email: USER.email,
        aud: "authenticated",
        role: "authenticated",
        app_metadata: {},
        user_metadata: {},
      },
    }
    await context.addInitScript(
      ({ s, mode, lang }) => {
        localStorage.setItem("sb-127-auth-token", JSON.stringify(s))
        localStorage.setItem("prefs.cache", JSON.stringify({ "ui.mode": mode, "i18n.lang": lang }))
        localStorage.setItem("i18n.pre", lang)
      },
      { s: session, mode: shot.mode, lang: shot.lang },
    )
    await context.route(`${BACKEND}/**`, (route) => {
      const { pathname } = new URL(route.request().url())
      if (route.request().method() === "OPTIONS")
        return route.fulfill({
          status: 204,
          headers: { "access-control-allow-origin": "*", "access-control-allow-headers": "*" },
        })
      return route.fulfill({
        status: 200,
        contentType: "application/json",
        headers: { "access-control-allow-origin": "*" },
        body: JSON.stringify(answer(pathname, shot)),
      })
    })
    const page = await context.newPage()
    await page.goto(`${base}${shot.path}`)
    await page.getByTestId("app-frame").waitFor()
    await page.locator("[data-badge-count]").first().waitFor()
    if (shot.sheet) {
      await page.getByTestId("bottom-bar").getByRole("button").nth(1).tap()
      await page.getByTestId("sections-sheet").waitFor()
      await page.waitForTimeout(400)
    }
    await page.evaluate(() => document.fonts.ready)
    const file = path.join(SHOTS, `${shot.name}.png`)
    await page.screenshot({ path: file })
    console.log(`wrote ${path.relative(ROOT, file)}`)
    await context.close()
  }
} finally {
  await browser.close()
  server.close()
}
