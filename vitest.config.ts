import { availableParallelism } from "node:os"
import react from "@vitejs/plugin-react"
import { defineConfig } from "vitest/config"

// Client unit tests, with those of the boot page and the scripts beside them;
// the browser and backend suites have their own configs.

// Tests of pure modules: no DOM, no module mocks, no module-level state they
// reset. They share one module graph per worker and skip the DOM set-up,
// which is most of a small test file's time. Any other test runs isolated in
// a DOM, which is where a new test belongs until it proves pure.
const PURE = [
  "client/boot/settings.test.ts",
  "client/comments/threadRules.test.ts",
  "client/components/dateValue.test.ts",
  "client/components/errorText.test.ts",
  "client/content/event/zones.test.ts",
  "client/content/place/placeForm.test.ts",
  "client/data/levels.test.ts",
  "client/data/queryKeys.test.ts",
  "client/data/rpcCatalogue.test.ts",
  "client/data/saveChain.test.ts",
  "client/data/trees.test.ts",
  "client/i18n/bytes.test.ts",
  "client/i18n/format.test.ts",
  "client/i18n/startLanguage.test.ts",
  "client/i18n/translate.test.ts",
  "client/items/project/projectDates.test.ts",
  "client/items/registry/typeNames.test.ts",
  "client/items/search/quickOpenEntries.test.ts",
  "client/items/sections/treeView.test.ts",
  "client/items/sections/visibleRows.test.ts",
  "client/mobile/backKey.test.ts",
  "client/mobile/platform.test.ts",
  "client/mobile/sharedIn.test.ts",
  "client/people/admin/adminRows.test.ts",
  "client/people/emailSyntax.test.ts",
  "client/people/profile/profileRules.test.ts",
  "client/people/settings/settingsOptions.test.ts",
  "client/people/task/taskTree.test.ts",
  "client/session/localOutbox.test.ts",
  "client/session/passwordRules.test.ts",
  "client/session/returnAddress.test.ts",
  "client/session/siteLinks.test.ts",
  "client/shell/backStack.test.ts",
  "scripts/check-i18n.test.ts",
]

const UNIT = ["client/**/*.test.ts", "client/**/*.test.tsx", "web/**/*.test.ts", "scripts/**/*.test.ts"]

export default defineConfig({
  plugins: [react()],
  test: {
    root: ".",
    testTimeout: 20_000,
    // One worker per core: the main process mostly waits, and vitest's
    // default of one fewer leaves half of a two-core machine idle.
    maxWorkers: availableParallelism(),
    projects: [
      {
        extends: true,
        test: {
          name: "pure",
          include: PURE,
          environment: "node",
          isolate: false,
          setupFiles: ["client/testing/dictionariesSetup.ts"],
        },
      },
      {
        extends: true,
        test: {
          name: "dom",
          include: UNIT,
          exclude: PURE,
          environment: "jsdom",
          setupFiles: ["client/testing/unitSetup.ts"],
        },
      },
    ],
  },
})
