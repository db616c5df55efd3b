// One sign-in through the real desktop window: the program with its embedded
// client, a throw-away local backend on the address that client was built
// for, and the window colour following the signed-in user's theme.
import { existsSync, mkdtempSync, rmSync } from "node:fs"
import { createServer } from "node:net"
import { tmpdir } from "node:os"
import path from "node:path"
import { afterAll, beforeAll, describe, expect, test } from "vitest"
import { adminPassword, nodeClient, startGateway, type Gateway } from "../browser/sessionStack"
import { HOST_BINARY, pixelAt, startDriver, startXvfb, waitFor, type Driver, type Xvfb } from "./harness"
import { builtFor } from "./signedInWindow"
import { command, newSession, type Session } from "./webdriver"

const DANA = { email: "dana@e2e.test", name: "Dana Desktop", password: "Dana-pass-1" }
const LIGHT_PAPER = "#FFFFFF"
const DARK_PAPER = "#1A212B"

function portFree(port: number): Promise<boolean> {
  return new Promise((resolve) => {
    const s = createServer()
    s.once("error", () => resolve(false))
    s.listen(port, "127.0.0.1", () => s.close(() => resolve(true)))
  })
}

describe("desktop sign-in", () => {
  let gateway: Gateway | undefined
  let xvfb: Xvfb | undefined
  let driver: Driver | undefined
  let session: Session | undefined
  let webviewDir = ""
  let danaId = ""

  const at = () => `/session/${session!.id}`
  const find = async (css: string): Promise<string> => {
    const el = await command<Record<string, string>>(driver!.url, "POST", `${at()}/element`, {
      using: "css selector",
      value: css,
    })
    return Object.values(el)[0]
  }
  const typeInto = async (css: string, text: string) => {
    const id = await find(css)
    await command(driver!.url, "POST", `${at()}/element/${id}/value`, { text })
  }
  const visible = (css: string) => () =>
    session!.execute<boolean>("return !!document.querySelector(arguments[0])", [css])
  const titleBar = async () => {
    const rect = await session!.windowRect()
    return pixelAt(xvfb!.display, rect.x + 40, rect.y + 16)
  }

  // The program itself, on the web-view data directory the driver hands it.
  const startProgram = () =>
    newSession(driver!.url, {
      browserName: "kelvoria",
      "webkitgtk:browserOptions": { binary: HOST_BINARY, args: ["--automation"] },
    })

  beforeAll(async () => {
    if (!existsSync(HOST_BINARY)) throw new Error(`${HOST_BINARY} is missing: run scripts/build.sh first`)
    const { port, key } = builtFor()
    if (!(await portFree(port)))
      throw new Error(`port ${port} is taken (a local backend running?): the desktop sign-in needs it`)
    gateway = await startGateway({ port, key, origins: ["kelvoria://app"], siteUrl: "kelvoria://app" })

    // An approved account whose stored theme is dark.
    const dana = nodeClient(gateway)
    const signedUp = await dana.auth.signUp({
      email: DANA.email,
      password: DANA.password,
      options: { data: { display_name: DANA.name } },
    })
    if (signedUp.error) throw signedUp.error
    danaId = signedUp.data.user!.id
    const admin = nodeClient(gateway)
    const a = await admin.auth.signInWithPassword({ email: "admin@kelvoria.local", password: adminPassword(gateway) })
    if (a.error) throw a.error
    const approved = await admin.rpc("set_user_approved", { p_user: signedUp.data.user!.id, p_approved: true })
    if (approved.error) throw approved.error
    await dana.auth.signInWithPassword({ email: DANA.email, password: DANA.password })
    const pref = await dana.rpc("set_pref", { p_key: "ui.mode", p_value: "dark" })
    if (pref.error) throw pref.error

    webviewDir = mkdtempSync(path.join(tmpdir(), "kelvoria-desktop-session-"))
    xvfb = await startXvfb()
    driver = await startDriver({
      ...process.env,
      DISPLAY: xvfb.display,
      NO_AT_BRIDGE: "1",
      KELVORIA_WEBVIEW_DATA_DIR: webviewDir,
    })
    session = await startProgram()
  })

  afterAll(async () => {
    await session?.close()
    await driver?.stop()
    await xvfb?.stop()
    await gateway?.stop()
    if (webviewDir) rmSync(webviewDir, { recursive: true, force: true })
  })

  test("signs in through the window, whose colour follows the theme", async () => {
    await waitFor(
      "the boot page",
      () => session!.execute<string>("return document.readyState"),
      (v) => v === "complete",
    )
    // Signed out, the theme comes from the local cache: light here.
    await session!.execute(`localStorage.setItem('prefs.cache', '{"ui.mode":"light"}')`)
    await command(driver!.url, "POST", `${at()}/url`, { url: "kelvoria://app/?lang=en" })
    await waitFor("the sign-in card", visible("input[type=password]"), Boolean)
    await waitFor("a light window", titleBar, (c) => c === LIGHT_PAPER)

    await typeInto("input[type=email]", DANA.email)
    await typeInto("input[type=password]", `${DANA.password}\uE007`)
    await waitFor("the application", visible("[data-testid=app-frame]"), Boolean)
    // The account's own preference turns the theme dark, and the window with it.
    await waitFor("a dark window", titleBar, (c) => c === DARK_PAPER)
    expect(await session!.execute<string>("return getComputedStyle(document.body).backgroundColor")).toBe(
      "rgb(15, 21, 28)",
    )

    // Signing out (on the profile page) returns to the card in the same page.
    await session!.execute(
      `window.__kvMarker = 'still here'; document.querySelector('[data-testid=profile-link]').click()`,
    )
    const clickLogOut = () =>
      session!.execute<boolean>(
        `const b = [...document.querySelectorAll('button')].find((e) => e.textContent.startsWith('Log out'));
         if (b) b.click();
         return !!b;`,
      )
    await waitFor("the log-out button", clickLogOut, Boolean)
    await waitFor("the sign-in card again", visible("input[type=password]"), Boolean)
    expect(await session!.execute<string>("return window.__kvMarker")).toBe("still here")
  })

  test("a restart returns to the page the user left", async () => {
    const path = () => session!.execute<string>("return location.pathname + location.search")
    const stored = () =>
      session!.execute<string | null>("return localStorage.getItem(arguments[0])", [`lastRoute:${danaId}`])
    await command(driver!.url, "POST", `${at()}/url`, { url: "kelvoria://app/?lang=en" })
    const shown = await waitFor(
      "the sign-in card or the application",
      () =>
        session!.execute<string>(
          `return document.querySelector('[data-testid=app-frame]') ? 'app'
             : document.querySelector('input[type=password]') ? 'card' : ''`,
        ),
      Boolean,
    )
    if (shown === "card") {
      await typeInto("input[type=email]", DANA.email)
      await typeInto("input[type=password]", `${DANA.password}\uE007`)
      await waitFor("the application", visible("[data-testid=app-frame]"), Boolean)
    }
    await session!.execute(`document.querySelector('[data-nav-route="/notes"]').click()`)
    await waitFor("the notes page to be remembered", stored, (v) => v === "/notes")

    // Give the storage process a moment to write before the program is stopped.
    await new Promise((r) => setTimeout(r, 1500))
    await session!.close()
    session = undefined
    session = await startProgram()
    // The window opens on the boot page's own address, and goes on to the page left.
    await waitFor("the application", visible("[data-testid=app-frame]"), Boolean)
    await waitFor("the notes page", path, (p) => p === "/notes")
    expect(await stored()).toBe("/notes")
  })
})
