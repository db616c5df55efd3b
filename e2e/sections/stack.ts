// A throw-away backend, a production build of the client against it and
// Debian's Chromium, for the section pages' suites, bench and screenshots;
// plus approved accounts and items written straight into the database.
import { spawnSync } from "node:child_process"
import path from "node:path"
import type { Browser, BrowserContext } from "playwright-core"
import { clientBuildFor } from "../browser/clientBuild"
import { launchChromium, ROOT, startStaticHost } from "../browser/harness"
import { adminPassword, nodeClient, startGateway, type Gateway, type SessionStack } from "../browser/sessionStack"

export type StoredState = Awaited<ReturnType<BrowserContext["storageState"]>>

export interface Account {
  email: string
  name: string
  password: string
}

/** Starts the stack with a client build of its own in build/<name>, so suites never share an output folder. */
export async function startSectionsStack(name: string): Promise<SessionStack> {
  const built = await clientBuildFor(path.join(ROOT, "build", name))
  const { port, key } = built
  const web = await startStaticHost(built.outDir)
  let gateway: Gateway
  try {
    gateway = await startGateway({ port, key, origins: [web.url], siteUrl: web.url })
  } catch (e) {
    await web.close()
    throw e
  }
  let browser: Browser
  try {
    browser = await launchChromium()
  } catch (e) {
    await gateway.stop()
    await web.close()
    throw e
  }
  return {
    gateway,
    web,
    browser,
    async close() {
      await browser.close().catch(() => {})
      await gateway.stop()
      await web.close()
    },
  }
}

/** Signs the account up and has the administrator approve it; answers its id. */
export async function approvedAccount(gw: Gateway, who: Account): Promise<string> {
  const client = nodeClient(gw)
  const up = await client.auth.signUp({
    email: who.email,
    password: who.password,
    options: { data: { display_name: who.name } },
  })
  if (up.error) throw up.error
  const admin = nodeClient(gw)
  const a = await admin.auth.signInWithPassword({ email: "admin@kelvoria.local", password: adminPassword(gw) })
  if (a.error) throw a.error
  const ok = await admin.rpc("set_user_approved", { p_user: up.data.user!.id, p_approved: true })
  if (ok.error) throw ok.error
  return up.data.user!.id
}

/** Signs in once through the card and keeps the browser storage for later tabs. */
export async function signedInState(stack: SessionStack, who: Account): Promise<StoredState> {
  const context = await stack.browser.newContext({ viewport: { width: 1280, height: 900 }, colorScheme: "light" })
  try {
    const page = await context.newPage()
    page.setDefaultTimeout(120_000)
    await page.goto(`${stack.web.url}/?lang=en`)
    await page.getByRole("tab", { name: "Sign in" }).click()
    await page.getByLabel("Email").fill(who.email)
    await page.getByLabel("Password").fill(who.password)
    await page.getByLabel("Password").press("Enter")
    await page.getByTestId("app-frame").waitFor()
    return await context.storageState()
  } finally {
    await context.close()
  }
}

/** Runs SQL as the database's superuser (for filling accounts with items of every type). */
export function runSql(gw: Gateway, sql: string): void {
  const r = spawnSync(
    "runuser",
    [
      "-u",
      "postgres",
      "--",
      "psql",
      "-X",
      "-q",
      "-v",
      "ON_ERROR_STOP=1",
      "-h",
      path.join(gw.dataDir, "pg"),
      "-U",
      "postgres",
      "-d",
      "postgres",
    ],
    { input: sql, encoding: "utf8" },
  )
  if (r.status !== 0) throw new Error(`SQL failed: ${r.stderr}`)
}

/** A quoted SQL text literal. */
export function sqlText(s: string): string {
  return `'${s.replace(/'/g, "''")}'`
}
