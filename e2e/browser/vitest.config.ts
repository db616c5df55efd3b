import { defineConfig } from "vitest/config"

// Browser end-to-end suites: Node drives Debian's Chromium against the built dist/.
export default defineConfig({
  test: {
    root: new URL(".", import.meta.url).pathname,
    include: ["**/*.test.ts"],
    environment: "node",
    testTimeout: 60_000,
    hookTimeout: 60_000,
    // One browser at a time on a small machine.
    fileParallelism: false,
    // The files run one after another, so they share one client build.
    globalSetup: ["./sharedBuildSetup.ts", "./gatewayTemplateSetup.ts"],
    // A line per finished test: a file can run for minutes, and a quiet log
    // looks the same as a hung one.
    reporters: ["verbose"],
  },
})
