import { defineConfig } from "vitest/config"

// The real desktop program under Xvfb, driven by WebKitWebDriver.
export default defineConfig({
  test: {
    root: new URL(".", import.meta.url).pathname,
    include: ["**/*.test.ts"],
    environment: "node",
    // Starting WebKit on a busy two-core machine can take a while.
    testTimeout: 120_000,
    hookTimeout: 180_000,
    fileParallelism: false,
    // Every file's gateway starts on a copy of one migrated cluster.
    globalSetup: ["../browser/gatewayTemplateSetup.ts"],
    // A line per finished test: a file can run for minutes, and a quiet log
    // looks the same as a hung one.
    reporters: ["verbose"],
  },
})
