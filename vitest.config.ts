import react from '@vitejs/plugin-react'
import { defineConfig } from 'vitest/config'

// Client unit tests only; the browser and backend suites have their own configs.
export default defineConfig({
  plugins: [react()],
  test: {
    root: '.',
    include: ['client/**/*.test.ts', 'client/**/*.test.tsx'],
    environment: 'jsdom',
  },
})
