// A PDF shown in the real desktop window: the renderer's worker comes from the
// assets compiled into the program, on its own origin, and draws the pages.
import { createHash } from "node:crypto"
import { existsSync, mkdtempSync, readdirSync, readFileSync, rmSync } from "node:fs"
import { tmpdir } from "node:os"
import path from "node:path"
import { afterAll, beforeAll, describe, expect, test } from "vitest"
import { adminPassword, nodeClient, startGateway, type Gateway } from "../browser/sessionStack"
import { HOST_BINARY, ROOT, startDriver, startXvfb, waitFor, type Driver, type Xvfb } from "./harness"
import { command, newSession, type Session } from "./webdriver"

const QUY = { email: "quy.files@e2e.test", name: "Quy Desktop", password: "Quy-pass-1" }

/** A two-page PDF of coloured rectangles, no fonts. */
function twoPagePdf(): Buffer {
  const content = "0.2 0.4 0.8 rg 50 50 200 300 re f"
  const objs = [
    "<< /Type /Catalog /Pages 2 0 R >>",
    "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>",
    "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Contents 5 0 R >>",
    "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Contents 5 0 R >>",
    `<< /Length ${content.length} >>\nstream\n${content}\nendstream`,
  ]
  let out = "%PDF-1.4\n"
  const offsets: number[] = []
  objs.forEach((o, i) => {
    offsets.push(out.length)
    out += `${i + 1} 0 obj\n${o}\nendobj\n`
  })
  const xref = out.length
  out += `xref\n0 ${objs.length + 1}\n0000000000 65535 f \n`
  out += offsets.map((o) => `${String(o).padStart(10, "0")} 00000 n \n`).join("")
  out += `trailer\n<< /Size ${objs.length + 1} /Root 1 0 R >>\nstartxref\n${xref}\n%%EOF\n`
  return Buffer.from(out, "latin1")
}

function builtFor(): { port: number; key: string } {
  const settings = readFileSync(path.join(ROOT, ".local/settings.env"), "utf8")
  const value = (name: string) => new RegExp(`^${name}=(.*)$`, "m").exec(settings)?.[1]?.trim() ?? ""
  const port = Number(value("KELVORIA_BACKEND_PORT"))
  const key = value("KELVORIA_PUBLISHABLE_KEY")
  const assets = readdirSync(path.join(ROOT, "dist/assets"))
  const bundle = assets
    .filter((f) => f.endsWith(".js"))
    .map((f) => readFileSync(path.join(ROOT, "dist/assets", f), "utf8"))
    .join("\n")
  if (!bundle.includes(`http://127.0.0.1:${port}`) || !bundle.includes(key)) {
    throw new Error("dist/ was not built for the local backend settings in .local/settings.env: run scripts/build.sh")
  }
  if (!assets.some((f) => /^pdf\.worker.*\.mjs$/.test(f))) throw new Error("dist/ has no PDF worker: rebuild it")
  return { port, key }
}

describe("desktop files", () => {
  let gateway: Gateway | undefined
  let xvfb: Xvfb | undefined
  let driver: Driver | undefined
  let session: Session | undefined
  let webviewDir = ""
  let fileId = ""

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

  beforeAll(async () => {
    if (!existsSync(HOST_BINARY)) throw new Error(`${HOST_BINARY} is missing: run scripts/build.sh first`)
    const { port, key } = builtFor()
    gateway = await startGateway({ port, key, origins: ["kelvoria://app"], siteUrl: "kelvoria://app" })
    const quy = nodeClient(gateway)
    const up = await quy.auth.signUp({
      email: QUY.email,
      password: QUY.password,
      options: { data: { display_name: QUY.name } },
    })
    if (up.error) throw up.error
    const admin = nodeClient(gateway)
    const a = await admin.auth.signInWithPassword({ email: "admin@kelvoria.local", password: adminPassword(gateway) })
    if (a.error) throw a.error
    const ok = await admin.rpc("set_user_approved", { p_user: up.data.user!.id, p_approved: true })
    if (ok.error) throw ok.error
    await quy.auth.signInWithPassword({ email: QUY.email, password: QUY.password })
    const pdf = twoPagePdf()
    const storagePath = `${up.data.user!.id}/desk-report.pdf`
    const stored = await quy.storage.from("files").upload(storagePath, pdf, { contentType: "application/pdf" })
    if (stored.error) throw stored.error
    const made = await quy.rpc("create_file", {
      p_storage_path: storagePath,
      p_mime: "application/pdf",
      p_size_bytes: pdf.length,
      p_original_filename: "report.pdf",
      p_sha256: createHash("sha256").update(pdf).digest("hex"),
      p_title: "Desk report",
    })
    if (made.error) throw made.error
    fileId = made.data as string

    webviewDir = mkdtempSync(path.join(tmpdir(), "kelvoria-desktop-files-"))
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

  test("the file's page draws the PDF with the embedded worker", async () => {
    await waitFor(
      "the boot page",
      () => session!.execute<string>("return document.readyState"),
      (v) => v === "complete",
    )
    await command(driver!.url, "POST", `${at()}/url`, { url: "kelvoria://app/?lang=en" })
    await waitFor("the sign-in card", visible("input[type=password]"), Boolean)
    await typeInto("input[type=email]", QUY.email)
    await typeInto("input[type=password]", `${QUY.password}\uE007`)
    await waitFor("the application", visible("[data-testid=app-frame]"), Boolean)

    await session!.execute(
      `history.pushState(null, "", "/item/" + arguments[0]); dispatchEvent(new PopStateEvent("popstate"))`,
      [fileId],
    )
    await waitFor("the first page drawn", visible('[data-testid=pdf-inline] canvas[data-drawn="true"]'), Boolean)
    expect(
      await session!.execute<string | null>("return document.querySelector('[data-testid=pdf-inline]').dataset.pages"),
    ).toBe("2")
    // Nothing came from elsewhere than the program's own origin and the backend.
    const fetched = await session!.execute<string[]>(
      "return performance.getEntriesByType('resource').map((e) => e.name)",
    )
    const backend = `http://127.0.0.1:${builtFor().port}/`
    expect(fetched.filter((u) => !u.startsWith("kelvoria://app/") && !u.startsWith(backend))).toEqual([])
  })
})
