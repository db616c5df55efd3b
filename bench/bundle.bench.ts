// Client bundle bench (run by bench/bundle-size.sh or bench/home-page.sh):
// a production build's chunks in brotli bytes, beside the budget of the start.
import path from "node:path"
import { describe, it } from "vitest"
import { buildClient } from "../e2e/browser/sessionStack"
import { ROOT } from "../e2e/browser/harness"
import { chunkSizes, START_BUDGET } from "./chunks"

const kb = (n: number) => (n / 1024).toFixed(1)

describe("client bundle", () => {
  it("brotli sizes of the start and of the home page", () => {
    const out = path.join(ROOT, "build", "bench-bundle")
    buildClient(out, "http://127.0.0.1:9", "sb_publishable_bench")
    const s = chunkSizes(out)
    const row = (label: string, figures: string[]) =>
      `    ${label.padEnd(44)}${figures.map((f) => f.padStart(14)).join("")}`
    console.log(
      [
        "",
        "  Client chunks, brotli quality 11 (KiB)",
        row("", ["budget", "measured"]),
        row(`signed-in start without texts (${s.startChunks + s.shellChunks} chunks)`, [
          kb(START_BUDGET),
          kb(s.start + s.shell),
        ]),
        row("  the entry chunk", ["", kb(s.entry)]),
        row(`  entry + application, the sign-in screen (${s.startChunks})`, ["", kb(s.start)]),
        row(`  the shell (${s.shellChunks})`, ["", kb(s.shell)]),
        ...Object.entries(s.languages)
          .sort(([a], [b]) => a.localeCompare(b))
          .map(([lang, size]) =>
            row(`signed-in start in ${lang} (its texts ${kb(size)})`, [kb(START_BUDGET), kb(s.start + s.shell + size)]),
          ),
        row(`home page adds (${s.homeChunks} chunks)`, ["", kb(s.home)]),
        row(`mobile wrapper only, not in any start (${s.mobileChunks})`, ["", kb(s.mobile)]),
      ].join("\n"),
    )
  }, 600_000)
})
