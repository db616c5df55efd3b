#!/usr/bin/env node
// Regenerates the icon files in web/public/ from the brand geometry in
// client/components/brandDrawing.ts. The outputs are committed, so building
// the client does not need the raster tools (librsvg2-bin, webp).
//   node scripts/gen-icons.mjs
import { execFileSync } from "node:child_process"
import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from "node:fs"
import { tmpdir } from "node:os"
import path from "node:path"
import { fileURLToPath } from "node:url"
import { runnerImport } from "vite"

const ROOT = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "..")
const PUBLIC = path.join(ROOT, "web/public")
const WEBP_SIZES = [48, 72, 96, 128, 192, 256, 512]

const { module: brand } = await runnerImport(path.join(ROOT, "client/components/brandDrawing.ts"), {
  configFile: false,
  root: ROOT,
  logLevel: "error",
})

const tmp = mkdtempSync(path.join(tmpdir(), "kelvoria-icons-"))
try {
  const write = (rel, data) => {
    const file = path.join(PUBLIC, rel)
    mkdirSync(path.dirname(file), { recursive: true })
    writeFileSync(file, data)
    console.log(`  ${rel}`)
  }
  const source = (name, svg) => {
    const file = path.join(tmp, name)
    writeFileSync(file, svg)
    return file
  }
  const png = (svgFile, size, rel) => {
    const out = path.join(PUBLIC, rel)
    mkdirSync(path.dirname(out), { recursive: true })
    execFileSync("rsvg-convert", ["-w", String(size), "-h", String(size), "-o", out, svgFile])
    console.log(`  ${rel}`)
    return out
  }

  write("icon.svg", brand.FAVICON_SVG)
  for (const [name, colour] of Object.entries(brand.ICON_ACCENTS)) {
    write(`icons/icon-${name}.svg`, brand.accentIconSvg(colour))
  }

  const favicon = source("favicon.svg", brand.FAVICON_SVG)
  const rounded = source("app-rounded.svg", brand.appIconSvg(true))
  const square = source("app-square.svg", brand.appIconSvg(false))

  png(favicon, 32, "favicon-32.png")
  png(square, 180, "apple-touch-icon.png")
  png(rounded, 192, "icon-192.png")
  png(rounded, 512, "icon-512.png")

  for (const size of WEBP_SIZES) {
    const raster = path.join(tmp, `icon-${size}.png`)
    execFileSync("rsvg-convert", ["-w", String(size), "-h", String(size), "-o", raster, rounded])
    const rel = `icons/icon-${size}.webp`
    execFileSync("cwebp", ["-quiet", "-q", "90", "-m", "6", "-alpha_q", "100", raster, "-o", path.join(PUBLIC, rel)])
    console.log(`  ${rel}`)
  }
} finally {
  rmSync(tmp, { recursive: true, force: true })
}
