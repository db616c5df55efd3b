import { defineConfig } from 'vitest/config'

// Browser end-to-end suites: Node drives Debian's Chromium against the built dist/.
export default defineConfig({
  test: {
    root: new URL('.', import.meta.url).pathname,
    include: ['**/*.test.ts'],
    environment: 'node',
    testTimeout: 60_000,
    hookTimeout: 60_000,
    // One browser at a time on a small machine.
    fileParallelism: false,
  },
})
