import { defineConfig } from "vitest/config"

// The home page and section pages end to end: Node drives Debian's Chromium
// against a client built for a throw-away local backend.
export default defineConfig({
  test: {
    root: new URL(".", import.meta.url).pathname,
    include: ["**/*.test.ts"],
    environment: "node",
    testTimeout: 180_000,
    hookTimeout: 300_000,
    fileParallelism: false,
    // The files run one after another, so they share one client build.
    globalSetup: ["../browser/sharedBuildSetup.ts", "../browser/gatewayTemplateSetup.ts"],
  },
})
