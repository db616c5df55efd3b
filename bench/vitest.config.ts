import { defineConfig } from "vitest/config"

// Benches run on demand through their shell scripts; each prints its figures
// beside a baseline measured in the same run.
export default defineConfig({
  test: {
    root: new URL(".", import.meta.url).pathname,
    include: ["**/*.bench.ts"],
    environment: "node",
    fileParallelism: false,
    testTimeout: 1_800_000,
    hookTimeout: 600_000,
    // Timings in turns collect the garbage between runs, so that one
    // function's garbage is not collected in another's time.
    execArgv: ["--expose-gc"],
  },
})
