// A picture pasted into a note in the real desktop window: the WebKit web view
// hands the pasted file to the editor, which uploads it to the local backend
// and shows it inline.
import { existsSync, mkdtempSync, readdirSync, readFileSync, rmSync } from "node:fs"
import { tmpdir } from "node:os"
import path from "node:path"
import { afterAll, beforeAll, describe, expect, test } from "vitest"
import { adminPassword, nodeClient, startGateway, type Gateway } from "../browser/sessionStack"
import { HOST_BINARY, ROOT, startDriver, startXvfb, waitFor, type Driver, type Xvfb } from "./harness"
import { command, newSession, type Session } from "./webdriver"

const PIA = { email: "pia.notes@e2e.test", name: "Pia Desktop", password: "Pia-pass-1" }
// A grey 2×2 PNG.
const PNG = "iVBORw0KGgoAAAANSUhEUgAAAAIAAAACCAIAAAD91JpzAAAADklEQVR4nGOoBwMGCAUAKboF9Rf06ToAAAAASUVORK5CYII="

function builtFor(): { port: number; key: string } {
  const settings = readFileSync(path.join(ROOT, ".local/settings.env"), "utf8")
  const value = (name: string) => new RegExp(`^${name}=(.*)$`, "m").exec(settings)?.[1]?.trim() ?? ""
  const port = Number(value("KELVORIA_BACKEND_PORT"))
  const key = value("KELVORIA_PUBLISHABLE_KEY")
  const bundle = readdirSync(path.join(ROOT, "dist/assets"))
    .filter((f) => f.endsWith(".js"))
    .map((f) => readFileSync(path.join(ROOT, "dist/assets", f), "utf8"))
    .join("\n")
  if (!bundle.includes(`http://127.0.0.1:${port}`) || !bundle.includes(key)) {
    throw new Error("dist/ was not built for the local backend settings in .local/settings.env: run scripts/build.sh")
  }
  return { port, key }
}

describe("desktop note", () => {
  let gateway: Gateway | undefined
  let xvfb: Xvfb | undefined
  let driver: Driver | undefined
  let session: Session | undefined
  let webviewDir = ""
  let noteId = ""

  const at = () => `/session/${session!.id}`
  const visible = (css: string) => () =>
    session!.execute<boolean>("return !!document.querySelector(arguments[0])", [css])
  const typeInto = async (css: string, text: string) => {
    const el = await command<Record<string, string>>(driver!.url, "POST", `${at()}/element`, {
      using: "css selector",
      value: css,
    })
    await command(driver!.url, "POST", `${at()}/element/${Object.values(el)[0]}/value`, { text })
  }
  const clickButton = (label: string) =>
    session!.execute<boolean>(
      `const b = document.querySelector('[data-testid=note-editor] button[aria-label="' + arguments[0] + '"]');
       const ready = !!b && !b.disabled;
       if (ready) b.click();
       return ready;`,
      [label],
    )

  beforeAll(async () => {
    if (!existsSync(HOST_BINARY)) throw new Error(`${HOST_BINARY} is missing: run scripts/build.sh first`)
    const { port, key } = builtFor()
    gateway = await startGateway({ port, key, origins: ["kelvoria://app"], siteUrl: "kelvoria://app" })
    const pia = nodeClient(gateway)
    const up = await pia.auth.signUp({
      email: PIA.email,
      password: PIA.password,
      options: { data: { display_name: PIA.name } },
    })
    if (up.error) throw up.error
    const admin = nodeClient(gateway)
    const a = await admin.auth.signInWithPassword({ email: "admin@kelvoria.local", password: adminPassword(gateway) })
    if (a.error) throw a.error
    const ok = await admin.rpc("set_user_approved", { p_user: up.data.user!.id, p_approved: true })
    if (ok.error) throw ok.error
    await pia.auth.signInWithPassword({ email: PIA.email, password: PIA.password })
    const made = await pia.rpc("create_item", { p_type: "note", p_title: "Desk", p_body: "<p>start</p>" })
    if (made.error) throw made.error
    noteId = made.data as string

    webviewDir = mkdtempSync(path.join(tmpdir(), "kelvoria-desktop-notes-"))
    xvfb = await startXvfb()
    driver = await startDriver({
      ...process.env,
      DISPLAY: xvfb.display,
      NO_AT_BRIDGE: "1",
      KELVORIA_WEBVIEW_DATA_DIR: webviewDir,
    })
    session = await newSession(driver.url, {
      browserName: "kelvoria",
      "webkitgtk:browserOptions": { binary: HOST_BINARY, args: ["--automation"] },
    })
  })

  afterAll(async () => {
    await session?.close()
    await driver?.stop()
    await xvfb?.stop()
    await gateway?.stop()
    if (webviewDir) rmSync(webviewDir, { recursive: true, force: true })
  })

  test("a pasted picture is uploaded and shown inline", async () => {
    await waitFor(
      "the boot page",
      () => session!.execute<string>("return document.readyState"),
      (v) => v === "complete",
    )
    await command(driver!.url, "POST", `${at()}/url`, { url: "kelvoria://app/?lang=en" })
    await waitFor("the sign-in card", visible("input[type=password]"), Boolean)
    await typeInto("input[type=email]", PIA.email)
    await typeInto("input[type=password]", `${PIA.password}\uE007`)
    await waitFor("the application", visible("[data-testid=app-frame]"), Boolean)

    await session!.execute(
      `history.pushState(null, "", "/item/" + arguments[0]); dispatchEvent(new PopStateEvent("popstate"))`,
      [noteId],
    )
    await waitFor("the note", visible("[data-testid=note-body] .ProseMirror p"), Boolean)
    await waitFor("edit", () => clickButton("Edit"), Boolean)
    await waitFor(
      "the text editable",
      () =>
        session!.execute<string | null>(
          "return document.querySelector('[data-testid=note-body] .ProseMirror').getAttribute('contenteditable')",
        ),
      (v) => v === "true",
    )
    await session!.execute(
      `const bin = atob(arguments[0]);
       const bytes = new Uint8Array(bin.length);
       for (let i = 0; i < bin.length; i++) bytes[i] = bin.charCodeAt(i);
       const transfer = new DataTransfer();
       transfer.items.add(new File([bytes], "pasted.png", { type: "image/png" }));
       const pm = document.querySelector('[data-testid=note-body] .ProseMirror');
       pm.focus();
       pm.dispatchEvent(new ClipboardEvent("paste", { clipboardData: transfer, bubbles: true, cancelable: true }));`,
      [PNG],
    )
    await waitFor("the picture resolved", visible("[data-testid=note-body] .note-image[data-ready=true]"), Boolean)
    await session!.execute(`document.querySelector('[data-testid=note-body] .note-image-toggle').click()`)
    await waitFor(
      "the picture drawn",
      () =>
        session!.execute<number>(
          "const i = document.querySelector('[data-testid=note-body] .note-image img'); return i && i.complete ? i.naturalWidth : 0",
        ),
      (w) => w === 2,
    )
    await waitFor("done", () => clickButton("Done"), Boolean)
    const pia = nodeClient(gateway!)
    await pia.auth.signInWithPassword({ email: PIA.email, password: PIA.password })
    const body = await waitFor(
      "the saved body",
      async () => ((await pia.rpc("get_item", { p_id: noteId })).data as { body: string }[])[0]?.body ?? "",
      (b) => b.includes("data-file="),
    )
    expect(body).toMatch(/<img src="" data-file="[0-9a-f-]{36}" data-variant="[0-9a-f-]{36}">/)
  })
})
