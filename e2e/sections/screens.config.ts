import { defineConfig } from "vitest/config"

// Screenshot runs of the section pages: not tests, run on demand.
export default defineConfig({
  test: {
    root: new URL(".", import.meta.url).pathname,
    include: ["sections.screens.ts"],
    environment: "node",
    testTimeout: 900_000,
    hookTimeout: 600_000,
    fileParallelism: false,
  },
})
