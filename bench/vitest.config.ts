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
  },
})
