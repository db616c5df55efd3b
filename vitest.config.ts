import react from "@vitejs/plugin-react"
import { defineConfig } from "vitest/config"

// Client unit tests, with those of the boot page and the scripts beside them;
// the browser and backend suites have their own configs.
export default defineConfig({
  plugins: [react()],
  test: {
    root: ".",
    include: ["client/**/*.test.ts", "client/**/*.test.tsx", "web/**/*.test.ts", "scripts/**/*.test.ts"],
    environment: "jsdom",
    setupFiles: ["client/testing/unitSetup.ts"],
    testTimeout: 20_000,
  },
})
