// Type-aware lint of the TypeScript: the client with its tests, the browser
// suites, the backend's conformance tests, the benchmarks and the build
// configuration; plain lint of the JavaScript scripts.
import js from "@eslint/js"
import { defineConfig } from "eslint/config"
import reactHooks from "eslint-plugin-react-hooks"
import globals from "globals"
import tseslint from "typescript-eslint"

const TESTS = ["**/*.test.{ts,tsx}", "client/testing/**", "e2e/**", "backend/tests/**", "bench/**"]

export default defineConfig(
  { ignores: ["**/node_modules/", "**/dist/", "**/build/", "build-*/", ".local/", "test-results/"] },
  {
    files: ["**/*.{ts,tsx}"],
    extends: [js.configs.recommended, tseslint.configs.recommendedTypeChecked],
    languageOptions: {
      parserOptions: {
        projectService: true,
        tsconfigRootDir: import.meta.dirname,
      },
      globals: { ...globals.browser, ...globals.node },
    },
    plugins: { "react-hooks": reactHooks },
    linterOptions: { reportUnusedDisableDirectives: "error" },
    rules: {
      "react-hooks/rules-of-hooks": "error",
      "react-hooks/exhaustive-deps": "error",
      // Leading underscores name parameters a signature needs but the body does not.
      "@typescript-eslint/no-unused-vars": [
        "error",
        { argsIgnorePattern: "^_", varsIgnorePattern: "^_", caughtErrors: "none" },
      ],
      // Backend failures are plain objects with a message and a code, thrown as they
      // come and caught by the pages; refusals made on the client take the same shape.
      "@typescript-eslint/only-throw-error": "off",
    },
  },
  {
    // Tests fake the backend with async functions and untyped answers, and
    // compare methods of mocks; the promise and assertion rules still apply.
    files: TESTS,
    rules: {
      "@typescript-eslint/no-unsafe-argument": "off",
      "@typescript-eslint/no-unsafe-assignment": "off",
      "@typescript-eslint/no-unsafe-call": "off",
      "@typescript-eslint/no-unsafe-member-access": "off",
      "@typescript-eslint/no-unsafe-return": "off",
      "@typescript-eslint/require-await": "off",
      "@typescript-eslint/unbound-method": "off",
    },
  },
  {
    files: ["**/*.{js,mjs,cjs}"],
    extends: [js.configs.recommended],
    languageOptions: { globals: { ...globals.node } },
  },
  {
    // Screenshot scripts run some functions inside the page.
    files: ["e2e/**/*.mjs"],
    languageOptions: { globals: { ...globals.browser } },
  },
)
