import { existsSync, readFileSync } from "node:fs"
import path from "node:path"
import { fileURLToPath } from "node:url"
import react from "@vitejs/plugin-react"
import { defineConfig, loadEnv } from "vite"
import { bootHtml } from "./web/bootHtmlPlugin.ts"

const ROOT = path.dirname(fileURLToPath(import.meta.url))

// The boot page and the public files live in web/, the application in client/.
// Every URL is absolute from "/": the desktop host serves dist/ at its own
// origin root and the web host rewrites every path to the boot page.
export default defineConfig(({ mode }) => {
  // loadEnv also takes VITE_* variables from the process environment, which win.
  const env = loadEnv(mode, ROOT, "VITE_")
  return {
    define: localBackendDefaults(env),
    root: path.join(ROOT, "web"),
    publicDir: path.join(ROOT, "web/public"),
    envDir: ROOT,
    base: "/",
    // The boot page names the entry as /client/main.tsx; the application
    // lives beside web/, not inside it.
    resolve: { alias: [{ find: /^\/client\//, replacement: path.join(ROOT, "client") + "/" }] },
    plugins: [
      react(),
      bootHtml(
        {
          cssUrl: (env.VITE_FONT_CSS_URL ?? "").trim(),
          styleHost: (env.VITE_FONT_STYLE_HOST ?? "").trim(),
          fileHost: (env.VITE_FONT_FILE_HOST ?? "").trim(),
        },
        path.join(ROOT, "node_modules/@fontsource-variable/inter"),
      ),
    ],
    build: {
      outDir: path.join(ROOT, "dist"),
      emptyOutDir: true,
      assetsDir: "assets",
      // The icons are public files; nothing is inlined as data URLs so that
      // every built file keeps a stable, hashed name.
      assetsInlineLimit: 0,
      chunkSizeWarningLimit: 4096,
      // Keep classic media-query syntax for the older web views of the hosts.
      cssTarget: ["chrome100", "safari15", "firefox100"],
    },
    server: { fs: { allow: [ROOT] } },
  }
})

/**
 * Without explicit backend settings (a plain `npx vite` or `npx vite build`),
 * use the machine's local backend from .local/settings.env, so the client it
 * builds can talk to `scripts/run.sh`'s backend instead of failing at start.
 */
function localBackendDefaults(env: Record<string, string>): Record<string, string> {
  const file = path.join(ROOT, ".local/settings.env")
  if (!existsSync(file)) return {}
  const local: Record<string, string> = {}
  for (const line of readFileSync(file, "utf8").split("\n")) {
    const m = line.match(/^([A-Z0-9_]+)=(.*)$/)
    if (m) local[m[1]] = m[2].replace(/^["']|["']$/g, "")
  }
  const define: Record<string, string> = {}
  if (!env.VITE_BACKEND_URL && local.KELVORIA_BACKEND_PORT) {
    define["import.meta.env.VITE_BACKEND_URL"] = JSON.stringify(`http://127.0.0.1:${local.KELVORIA_BACKEND_PORT}`)
  }
  if (!env.VITE_PUBLISHABLE_KEY && local.KELVORIA_PUBLISHABLE_KEY) {
    define["import.meta.env.VITE_PUBLISHABLE_KEY"] = JSON.stringify(local.KELVORIA_PUBLISHABLE_KEY)
  }
  return define
}
