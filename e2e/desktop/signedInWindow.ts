// What the desktop suites share: the local backend the built dist/ points at,
// approved accounts on it, and the program's window under Xvfb driven through
// WebKitWebDriver, signed in through its own sign-in card.
import { mkdtempSync, readdirSync, readFileSync, rmSync } from "node:fs"
import { tmpdir } from "node:os"
import path from "node:path"
import type { SupabaseClient } from "@supabase/supabase-js"
import { adminPassword, nodeClient, type Gateway } from "../browser/sessionStack"
import { HOST_BINARY, ROOT, startDriver, startXvfb, waitFor, type Driver, type Xvfb } from "./harness"
import { command, newSession, type Session } from "./webdriver"

export interface DesktopAccount {
  email: string
  name: string
  password: string
}

/** The backend port and key dist/ was built with; a dist/ built for other settings fails here, not in the window. */
export function builtFor(): { port: number; key: string } {
  const settings = readFileSync(path.join(ROOT, ".local/settings.env"), "utf8")
  const value = (name: string) => new RegExp(`^${name}=(.*)$`, "m").exec(settings)?.[1]?.trim() ?? ""
  const port = Number(value("KELVORIA_BACKEND_PORT"))
  const key = value("KELVORIA_PUBLISHABLE_KEY")
  const assets = path.join(ROOT, "dist/assets")
  const bundle = readdirSync(assets)
    .filter((f) => f.endsWith(".js"))
    .map((f) => readFileSync(path.join(assets, f), "utf8"))
    .join("\n")
  if (!bundle.includes(`http://127.0.0.1:${port}`) || !bundle.includes(key)) {
    throw new Error("dist/ was not built for the local backend settings in .local/settings.env: run scripts/build.sh")
  }
  return { port, key }
}

/** Signs the account up, has the administrator approve it, and returns it signed in with its user id. */
export async function approvedUser(
  gateway: Gateway,
  who: DesktopAccount,
): Promise<{ client: SupabaseClient; userId: string }> {
  const client = nodeClient(gateway)
  const up = await client.auth.signUp({
    email: who.email,
    password: who.password,
    options: { data: { display_name: who.name } },
  })
  if (up.error) throw up.error
  const userId = up.data.user!.id
  const admin = nodeClient(gateway)
  const a = await admin.auth.signInWithPassword({ email: "admin@kelvoria.local", password: adminPassword(gateway) })
  if (a.error) throw a.error
  const ok = await admin.rpc("set_user_approved", { p_user: userId, p_approved: true })
  if (ok.error) throw ok.error
  const signedIn = await client.auth.signInWithPassword({ email: who.email, password: who.password })
  if (signedIn.error) throw signedIn.error
  return { client, userId }
}

export interface DesktopWindow {
  session: Session
  driver: Driver
  xvfb: Xvfb
  /** True once an element matches the selector. */
  visible(css: string): () => Promise<boolean>
  typeInto(css: string, text: string): Promise<void>
  /** Signs in through the window's own sign-in card, in English. */
  signIn(who: DesktopAccount): Promise<void>
  /** Goes to an item's page the way the client's own links do. */
  openItem(id: string): Promise<void>
  close(): Promise<void>
}

/** The program in a fresh window, on a web-view data directory of its own. */
export async function openDesktopWindow(name: string): Promise<DesktopWindow> {
  const webviewDir = mkdtempSync(path.join(tmpdir(), `kelvoria-desktop-${name}-`))
  const xvfb = await startXvfb()
  let driver: Driver | undefined
  try {
    driver = await startDriver({
      ...process.env,
      DISPLAY: xvfb.display,
      NO_AT_BRIDGE: "1",
      KELVORIA_WEBVIEW_DATA_DIR: webviewDir,
    })
    const session = await newSession(driver.url, {
      browserName: "kelvoria",
      "webkitgtk:browserOptions": { binary: HOST_BINARY, args: ["--automation"] },
    })
    const d = driver
    const at = () => `/session/${session.id}`
    const visible = (css: string) => () =>
      session.execute<boolean>("return !!document.querySelector(arguments[0])", [css])
    const typeInto = async (css: string, text: string) => {
      const el = await command<Record<string, string>>(d.url, "POST", `${at()}/element`, {
        using: "css selector",
        value: css,
      })
      await command(d.url, "POST", `${at()}/element/${Object.values(el)[0]}/value`, { text })
    }
    return {
      session,
      driver: d,
      xvfb,
      visible,
      typeInto,
      async signIn(who) {
        await waitFor(
          "the boot page",
          () => session.execute<string>("return document.readyState"),
          (v) => v === "complete",
        )
        await command(d.url, "POST", `${at()}/url`, { url: "kelvoria://app/?lang=en" })
        await waitFor("the sign-in card", visible("input[type=password]"), Boolean)
        await typeInto("input[type=email]", who.email)
        await typeInto("input[type=password]", `${who.password}\uE007`)
        await waitFor("the application", visible("[data-testid=app-frame]"), Boolean)
      },
      async openItem(id) {
        await session.execute(
          `history.pushState(null, "", "/item/" + arguments[0]); dispatchEvent(new PopStateEvent("popstate"))`,
          [id],
        )
      },
      async close() {
        await session.close()
        await d.stop()
        await xvfb.stop()
        rmSync(webviewDir, { recursive: true, force: true })
      },
    }
  } catch (e) {
    await driver?.stop()
    await xvfb.stop()
    rmSync(webviewDir, { recursive: true, force: true })
    throw e
  }
}
