import path from 'node:path'
import { fileURLToPath } from 'node:url'
import react from '@vitejs/plugin-react'
import { defineConfig, loadEnv } from 'vite'
import { bootHtml } from './web/bootHtmlPlugin.ts'

const ROOT = path.dirname(fileURLToPath(import.meta.url))

// The boot page and the public files live in web/, the application in client/.
// Every URL is absolute from "/": the desktop host serves dist/ at its own
// origin root and the web host rewrites every path to the boot page.
export default defineConfig(({ mode }) => {
  // loadEnv also takes VITE_* variables from the process environment, which win.
  const env = loadEnv(mode, ROOT, 'VITE_')
  return {
    root: path.join(ROOT, 'web'),
    publicDir: path.join(ROOT, 'web/public'),
    envDir: ROOT,
    base: '/',
    plugins: [
      react(),
      bootHtml(
        {
          cssUrl: (env.VITE_FONT_CSS_URL ?? '').trim(),
          styleHost: (env.VITE_FONT_STYLE_HOST ?? '').trim(),
          fileHost: (env.VITE_FONT_FILE_HOST ?? '').trim(),
        },
        path.join(ROOT, 'node_modules/@fontsource-variable/inter'),
      ),
    ],
    build: {
      outDir: path.join(ROOT, 'dist'),
      emptyOutDir: true,
      assetsDir: 'assets',
      // The icons are public files; nothing is inlined as data URLs so that
      // every built file keeps a stable, hashed name.
      assetsInlineLimit: 0,
      chunkSizeWarningLimit: 4096,
      // Keep classic media-query syntax for the older web views of the hosts.
      cssTarget: ['chrome100', 'safari15', 'firefox100'],
    },
    server: { fs: { allow: [ROOT] } },
  }
})
