// Regenerates the screenshots of the home page and a section page under
// docs/screens/: an account filled with a little of everything, light and
// dark. Run: npx vitest run -c e2e/sections/screens.config.ts
import { mkdirSync } from "node:fs"
import path from "node:path"
import { afterAll, beforeAll, it } from "vitest"
import { ROOT } from "../browser/harness"
import {
  approvedAccount,
  runSql,
  signedInState,
  sqlText,
  startSectionsStack,
  type Account,
  type StoredState,
} from "./stack"
import type { SessionStack } from "../browser/sessionStack"

const SHOTS = path.join(ROOT, "docs/screens")
const WHO: Account = { email: "robin@example.org", name: "Robin Example", password: "Robin-pass-1" }

// [type, title, folder title or null]
const ITEMS: [string, string, string | null][] = [
  ["note_folder", "Travel", null],
  ["note_folder", "Recipes", null],
  ["note", "Lisbon itinerary", "Travel"],
  ["note", "Packing tips", "Travel"],
  ["note", "Sourdough starter", "Recipes"],
  ["note", "Q3 planning — meeting notes", null],
  ["note", "Books to read this year, with the ones friends recommended and a few classics I keep putting off", null],
  ["list_folder", "Home", null],
  ["list", "Groceries", "Home"],
  ["list", "Gift ideas", null],
  ["task", "Renew passport", null],
  ["task", "Book flights to Lisbon", null],
  ["task", "Call the plumber", null],
  ["event", "Dentist appointment", null],
  ["event", "Team offsite", null],
  ["project", "Kitchen renovation", null],
  ["project", "Website redesign", null],
  ["space", "Family", null],
  ["space", "Volunteer club", null],
  ["place_folder", "Portugal", null],
  ["place", "Lisbon", "Portugal"],
  ["place", "Office", null],
  ["contact", "Ana Costa", null],
  ["contact", "Mark Lee", null],
  ["chat", "Weekend trip", null],
  ["folder", "Scans", null],
  ["file", "passport.pdf", "Scans"],
  ["file", "floor-plan.png", null],
  ["tag", "urgent", null],
  ["tag", "ideas", null],
]

let stack: SessionStack
let state: StoredState

beforeAll(async () => {
  stack = await startSectionsStack("screens-sections-dist")
  const uid = sqlText(await approvedAccount(stack.gateway, WHO))
  const lines = ITEMS.map(([type, title, folder]) => {
    const make = `ids := ids || jsonb_build_object(${sqlText(title)}, app.new_item(${uid}::uuid, ${sqlText(type)}, ${sqlText(title)}));`
    const put = folder
      ? `insert into public.relations (from_id, to_id, kind, created_by) values ((ids ->> ${sqlText(title)})::uuid, (ids ->> ${sqlText(folder)})::uuid, 'belongs_to', ${uid}::uuid);`
      : ""
    return `${make}${put}`
  })
  runSql(stack.gateway, `do $$ declare ids jsonb := '{}'; begin ${lines.join("\n")} end $$;`)
  state = await signedInState(stack, WHO)
}, 600_000)

afterAll(async () => {
  await stack?.close()
})

async function shot(
  route: string,
  file: string,
  mode: "light" | "dark",
  prepare?: (p: import("playwright-core").Page) => Promise<void>,
) {
  const context = await stack.browser.newContext({
    viewport: { width: 1280, height: 860 },
    colorScheme: mode,
    storageState: state,
  })
  await context.addInitScript((m) => {
    const cache = JSON.parse(window.localStorage.getItem("prefs.cache") ?? "{}") as Record<string, unknown>
    window.localStorage.setItem("prefs.cache", JSON.stringify({ ...cache, "ui.mode": m, "i18n.lang": "en" }))
  }, mode)
  const page = await context.newPage()
  page.setDefaultTimeout(120_000)
  await page.goto(`${stack.web.url}${route}`)
  await page.locator("[data-row]").first().waitFor()
  await page.waitForFunction(() => !document.querySelector('[data-section] [role="progressbar"]'))
  if (prepare) await prepare(page)
  await page.evaluate(() => document.fonts.ready)
  await page.mouse.move(0, 0)
  await page.evaluate(() => (document.activeElement as HTMLElement | null)?.blur())
  mkdirSync(SHOTS, { recursive: true })
  await page.screenshot({ path: path.join(SHOTS, file) })
  console.log(`wrote docs/screens/${file}`)
  await context.close()
}

it("home page and notes section", async () => {
  for (const mode of ["light", "dark"] as const) {
    await shot("/", `home-en-${mode}.png`, mode)
    await shot("/notes", `section-notes-en-${mode}.png`, mode, async (page) => {
      await page
        .locator("[data-row]")
        .filter({ hasText: "Travel" })
        .getByRole("button", { name: "note folder" })
        .click()
      await page.locator('[data-row][data-depth="1"]').first().waitFor()
    })
  }
}, 900_000)
