import { defineConfig } from "vitest/config"

// Conformance of the local gateway: the official client library, unchanged,
// against a running gateway that scripts/test.d/40-backend-conformance.sh starts.
export default defineConfig({
  test: {
    root: new URL(".", import.meta.url).pathname,
    include: ["**/*.test.ts"],
    environment: "node",
    // Files that need a browser-like page say so themselves; its address is
    // on the gateway's redirect allow-list.
    environmentOptions: { jsdom: { url: "http://localhost:5173/" } },
    testTimeout: 30_000,
    hookTimeout: 60_000,
    // One gateway for all files; keep the machine calm.
    fileParallelism: false,
  },
})
