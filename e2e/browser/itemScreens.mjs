#!/usr/bin/env node
// Regenerates the screenshots of the item page under docs/screens/: a project
// with the notes, lists, tasks, places and people linked to it, wide and on a
// phone, and its hide dialog. The client is built into its own directory and
// its backend is answered inside the browser with fixed data, so the pictures
// do not depend on a running backend.
// Run: node e2e/browser/itemScreens.mjs
import { spawnSync } from "node:child_process"
import { existsSync, mkdirSync, readFileSync, statSync } from "node:fs"
import { createServer } from "node:http"
import path from "node:path"
import { fileURLToPath } from "node:url"
import { chromium } from "playwright-core"

const ROOT = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "../..")
const OUT_DIR = path.join(ROOT, "build/item-screens-dist")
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
  { name: "item-page-wide-light-en", layout: "wide", mode: "light", lang: "en" },
  { name: "item-page-phone-dark-ru", layout: "phone", mode: "dark", lang: "ru" },
  { name: "item-page-hide-dialog-es", layout: "wide", mode: "light", lang: "es", hide: true },
]

const USER = { id: "7d0c1c52-2f4e-4b7e-9d31-6a0d2f1c9e10", email: "ada@example.org" }
const uuid = (n) => `00000000-0000-4000-8000-${String(n).padStart(12, "0")}`
const HOST = uuid(1)
const AT = "2026-11-02T09:30:00Z"

// Per language: the host, and the items linked to it.
const TEXTS = {
  en: {
    host: "Garden renovation",
    kitchen: "Planting notes",
    soup: "Soil test results",
    seeds: "Seed order",
    list: "Tools to buy",
    task1: "Order the raised beds",
    task2: "Call the landscaper",
    place: "Garden centre",
    person: "Marta Lopez",
  },
  ru: {
    host: "Ремонт сада",
    kitchen: "Заметки о посадке",
    soup: "Анализ почвы",
    seeds: "Заказ семян",
    list: "Что купить",
    task1: "Заказать грядки",
    task2: "Позвонить ландшафтнику",
    place: "Садовый центр",
    person: "Марта Лопес",
  },
  es: {
    host: "Reforma del jardín",
    kitchen: "Notas de siembra",
    soup: "Análisis del suelo",
    seeds: "Pedido de semillas",
    list: "Herramientas",
    task1: "Pedir los bancales",
    task2: "Llamar al paisajista",
    place: "Vivero",
    person: "Marta López",
  },
}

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

const tree = (id, title, type, rel, parents = null) => ({
  id,
  title,
  item_type: type,
  created_at: AT,
  my_level: "owner",
  is_orphan: false,
  parents,
  rel_kind: rel ? rel[0] : null,
  rel_dir: rel ? rel[1] : null,
})

function fixture(lang) {
  const x = TEXTS[lang]
  return {
    item: { id: HOST, type: "project", title: x.host, body: null, version: 4, created_at: AT },
    counts: [
      { type: "note", cnt: 1 },
      { type: "note_folder", cnt: 1 },
      { type: "list", cnt: 1 },
      { type: "task", cnt: 2 },
      { type: "place", cnt: 1 },
      { type: "contact", cnt: 1 },
    ],
    hostReads: {
      list_my_notes: [
        tree(uuid(10), x.kitchen, "note_folder", ["belongs_to", "out"], [{ id: HOST, type: "project" }]),
        tree(uuid(11), x.soup, "note", null, [{ id: uuid(10), type: "note_folder" }]),
        tree(uuid(12), x.seeds, "note", ["belongs_to", "out"], [{ id: HOST, type: "project" }]),
      ],
      list_my_lists: [tree(uuid(20), x.list, "list", ["connected_to", "out"])],
      list_my_tasks: [
        tree(uuid(30), x.task1, "task", ["belongs_to", "out"], [{ id: HOST, type: "project" }]),
        tree(uuid(31), x.task2, "task", ["belongs_to", "out"], [{ id: HOST, type: "project" }]),
      ],
      list_my_places_tree: [tree(uuid(40), x.place, "place", ["located_at", "in"])],
      list_my_contacts_tree: [tree(uuid(50), x.person, "contact", ["connected_to", "in"])],
    },
    relations: {
      [uuid(10)]: [{ kind: "belongs_to", dir: "out" }],
      [uuid(12)]: [
        { kind: "belongs_to", dir: "out" },
        { kind: "connected_to", dir: "in" },
      ],
      [uuid(20)]: [{ kind: "connected_to", dir: "out" }],
      [uuid(30)]: [{ kind: "belongs_to", dir: "out" }],
      [uuid(31)]: [{ kind: "belongs_to", dir: "out" }],
      [uuid(40)]: [{ kind: "located_at", dir: "in" }],
      [uuid(50)]: [{ kind: "connected_to", dir: "in" }],
    },
    preview: [
      { id: HOST, type: "project", title: x.host, default_on: true, locked: false },
      { id: uuid(10), type: "note_folder", title: x.kitchen, default_on: true, locked: false },
      { id: uuid(12), type: "note", title: x.seeds, default_on: true, locked: false },
      { id: uuid(30), type: "task", title: x.task1, default_on: true, locked: true },
      { id: uuid(31), type: "task", title: x.task2, default_on: true, locked: true },
      { id: uuid(20), type: "list", title: x.list, default_on: true, locked: false },
    ],
  }
}

/** The backend's answers for one picture. */
function answer(pathname, body, shot) {
  const f = fixture(shot.lang)
  if (pathname === "/auth/v1/user")
    return { id: USER.id, email: USER.email, aud: "authenticated", role: "authenticated" }
  if (pathname === "/rest/v1/user_prefs")
    return [
      { key: "ui.mode", value: shot.mode },
      { key: "i18n.lang", value: shot.lang },
    ]
  const rpc = pathname.replace("/rest/v1/rpc/", "")
  if (rpc === "my_status") return [{ approved: true, is_admin: false, display_name: "Ada Lovelace", email: USER.email }]
  if (rpc === "get_item") return [f.item]
  if (rpc === "my_levels") return [{ item_id: HOST, level: "owner" }]
  if (rpc === "section_counts_for_host") return f.counts
  if (rpc === "list_my_relations")
    return (body?.p_ids ?? []).flatMap((id) => (f.relations[id] ?? []).map((r) => ({ item_id: id, ...r })))
  if (rpc === "hide_preview") return f.preview
  if (rpc === "important_items") return [{ id: uuid(30), item_type: "task" }]
  if (rpc === "changed_items") return [{ id: uuid(12), item_type: "note" }]
  if (rpc === "commented_items") return [{ id: uuid(12), item_type: "note" }]
  if (body?.p_host === HOST && f.hostReads[rpc]) return f.hostReads[rpc]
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
      viewport: phone ? { width: 390, height: 900 } : { width: 1200, height: 900 },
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
      const request = route.request()
      const { pathname } = new URL(request.url())
      if (request.method() === "OPTIONS")
        return route.fulfill({
          status: 204,
          headers: { "access-control-allow-origin": "*", "access-control-allow-headers": "*" },
        })
      let body = null
      try {
        body = request.postDataJSON()
      } catch {
        body = null
      }
      return route.fulfill({
        status: 200,
        contentType: "application/json",
        headers: { "access-control-allow-origin": "*" },
        body: JSON.stringify(answer(pathname, body, shot)),
      })
    })
    const page = await context.newPage()
    await page.goto(`${base}/item/${HOST}`)
    await page.getByTestId("app-frame").waitFor()
    await page.locator('[data-section="note"] [data-relations]').first().waitFor()
    await page.locator('[data-section="contact"] [data-row]').first().waitFor()
    if (shot.hide) {
      await page.getByTestId("title-editor").locator("button[aria-label]").first().click()
      await page.getByRole("menuitem").first().click()
      await page.getByTestId("hide-dialog").locator("[data-hide-row]").first().waitFor()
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
