// The real desktop program: embedded boot page on its own scheme, the script bridge
// and its one command, the minimum window size and persistent local storage.
import { existsSync, mkdtempSync, rmSync } from "node:fs"
import { tmpdir } from "node:os"
import path from "node:path"
import { afterAll, beforeAll, describe, expect, test } from "vitest"

import { HOST_BINARY, pixelAt, startDriver, startXvfb, waitFor, type Driver, type Xvfb } from "./harness"
import { newSession, type Session } from "./webdriver"

const BOOT_BG = "#1A212B"

describe("desktop program", () => {
  let xvfb: Xvfb | undefined
  let driver: Driver | undefined
  let session: Session | undefined
  let dataDir = ""

  const open = async (): Promise<Session> => {
    const s = await newSession(driver!.url, {
      browserName: "kelvoria",
      "webkitgtk:browserOptions": { binary: HOST_BINARY, args: ["--automation"] },
    })
    await waitFor(
      "the boot page to load",
      () => s.execute<string>("return document.readyState"),
      (v) => v === "complete",
    )
    return s
  }

  // Where the title bar is on screen: a little inside the window's top-left corner.
  const titleBarPixel = async (s: Session): Promise<string> => {
    const rect = await s.windowRect()
    return pixelAt(xvfb!.display, rect.x + 40, rect.y + 16)
  }

  const invoke = (s: Session, name: string, args: unknown) =>
    s.executeAsync<{ ok: boolean; value?: unknown; message?: string; isError?: boolean }>(
      `const [name, args] = arguments;
       try {
         const value = await window.__SHELL_INTERNALS__.invoke(name, args);
         return { ok: true, value: value === undefined ? 'undefined' : value };
       } catch (e) {
         return { ok: false, isError: e instanceof Error, message: e && e.message };
       }`,
      [name, args],
    )

  beforeAll(async () => {
    if (!existsSync(HOST_BINARY)) throw new Error(`${HOST_BINARY} is missing: run scripts/build.sh first`)
    dataDir = mkdtempSync(path.join(tmpdir(), "kelvoria-desktop-e2e-"))
    xvfb = await startXvfb()
    driver = await startDriver({
      ...process.env,
      DISPLAY: xvfb.display,
      NO_AT_BRIDGE: "1",
      KELVORIA_WEBVIEW_DATA_DIR: dataDir,
    })
    session = await open()
  })

  afterAll(async () => {
    await session?.close()
    await driver?.stop()
    await xvfb?.stop()
    if (dataDir) rmSync(dataDir, { recursive: true, force: true })
  })

  test("serves the boot page from the embedded assets on its own origin", async () => {
    const s = session!
    expect(await s.title()).toBe("kelvoria")
    expect(await s.url()).toMatch(/^kelvoria:\/\/app\//)
    expect(await s.execute<string>("return location.protocol")).toBe("kelvoria:")

    type Probe = {
      status: number
      kind: string
      type: string | null
      acao: string | null
      names: string[]
      body: string
    }
    const probe = (url: string) =>
      s.executeAsync<Probe>(
        `const res = await fetch(arguments[0]);
         const body = await res.text();
         return { status: res.status, kind: res.type, type: res.headers.get('content-type'),
                  acao: res.headers.get('access-control-allow-origin'),
                  names: [...res.headers.keys()].sort(), body: body.slice(0, 4000) };`,
        [url],
      )
    // The boot page adds its module script once the splash has been painted.
    const mainModule = await waitFor(
      "the client's module script",
      () => s.execute<string>("const m = document.querySelector('script[type=module]'); return m ? m.src : ''"),
      (src) => src !== "",
    )
    expect(mainModule).toMatch(/^kelvoria:\/\/app\/assets\/.+\.js$/)

    const cases: { url: string; type: string; body?: RegExp }[] = [
      { url: mainModule, type: "text/javascript" },
      { url: "kelvoria://app/notes?x=1#y", type: "text/html", body: /id="boot"/ },
      { url: "kelvoria://app/", type: "text/html", body: /<title>kelvoria<\/title>/ },
      { url: "kelvoria://app/manifest.webmanifest", type: "text/html" },
      { url: "kelvoria://app/favicon-32.png", type: "image/png" },
      { url: "kelvoria://app/icon.svg", type: "image/svg+xml" },
    ]
    for (const c of cases) {
      const r = await probe(c.url)
      expect(r.status, c.url).toBe(200)
      // Same origin as the page: its frames and workers can reach each other.
      expect(r.kind, c.url).toBe("basic")
      expect(r.type, c.url).toBe(c.type)
      expect(r.acao, c.url).toBe("kelvoria://app")
      // No caching rules, no content security policy, nothing else.
      expect(r.names, c.url).toEqual(["access-control-allow-origin", "content-type"])
      if (c.body) expect(r.body, c.url).toMatch(c.body)
    }
  })

  test("paints the splash from plain markup, before any client code", async () => {
    // A script-less copy of the boot page keeps the splash that the client replaces.
    const splash = await session!.executeAsync<{ width: number; height: number; display: string } | null>(
      `const frame = document.createElement('iframe');
       frame.setAttribute('sandbox', 'allow-same-origin');
       frame.style.cssText = 'position:fixed;left:0;top:0;width:400px;height:300px;border:0';
       const loaded = new Promise((r) => frame.addEventListener('load', r, { once: true }));
       frame.src = '/';
       document.documentElement.appendChild(frame);
       await loaded;
       const boot = frame.contentDocument.getElementById('boot');
       const result = boot && { width: boot.getBoundingClientRect().width, height: boot.getBoundingClientRect().height,
                                display: frame.contentWindow.getComputedStyle(boot).display };
       frame.remove();
       return result;`,
    )
    expect(splash).not.toBeNull()
    expect(splash!.display).not.toBe("none")
    expect(splash!.width).toBeGreaterThan(0)
    expect(splash!.height).toBeGreaterThan(0)
  })

  test("holds no script or style sheet in the boot page's head that could delay the splash", async () => {
    const head = await session!.executeAsync<string>(
      `const text = await (await fetch('/')).text();
       return text.slice(0, text.indexOf('</head>'));`,
    )
    expect(head).toContain("<title>kelvoria</title>")
    expect(head).not.toMatch(/type="module"|rel="stylesheet"|rel="modulepreload"/)
    // The client still starts from it and replaces the splash.
    await waitFor(
      "the client's first render",
      () => session!.execute<boolean>("return document.querySelector('#root > #boot') === null"),
      Boolean,
    )
  })

  test("exposes the bridge to the page", async () => {
    expect(
      await session!.execute<string[]>(
        "return [typeof window.__SHELL_INTERNALS__, typeof window.__SHELL_INTERNALS__.invoke]",
      ),
    ).toEqual(["object", "function"])
  })

  test("set_window_bg recolours the window behind the page and validates its arguments", async () => {
    const s = session!
    // The client's theme sends its own colour once it has mounted; let that land first.
    let previous = ""
    await waitFor(
      "the window colour to settle",
      async () => {
        const now = await titleBarPixel(s)
        const settled = now === previous && now !== BOOT_BG
        previous = now
        return settled
      },
      (settled) => settled,
      4000,
    ).catch(() => undefined)

    expect(await invoke(s, "set_window_bg", { r: 255, g: 255, b: 255 })).toEqual({ ok: true, value: null })
    await waitFor(
      "a white title bar",
      () => titleBarPixel(s),
      (c) => c === "#FFFFFF",
      5000,
    )

    const rejected: { args: Record<string, unknown>; names: string }[] = [
      { args: { r: 256, g: 0, b: 0 }, names: "`r`" },
      { args: { r: -1, g: 0, b: 0 }, names: "`r`" },
      { args: { r: 1.5, g: 0, b: 0 }, names: "`r`" },
      { args: { r: "1", g: 0, b: 0 }, names: "`r`" },
      { args: { r: 0, g: 0 }, names: "`b`" },
    ]
    for (const c of rejected) {
      const r = await invoke(s, "set_window_bg", c.args)
      expect(r.ok, JSON.stringify(c.args)).toBe(false)
      expect(r.isError).toBe(true)
      expect(r.message).toContain(c.names)
      expect(r.message).toContain("set_window_bg")
    }
    // Rejected calls left the colour alone.
    expect(await titleBarPixel(s)).toBe("#FFFFFF")

    // Extra keys are ignored and alpha is always opaque.
    expect(await invoke(s, "set_window_bg", { r: 1, g: 2, b: 3, a: 0 })).toEqual({ ok: true, value: null })
    await waitFor(
      "the colour 1,2,3",
      () => titleBarPixel(s),
      (c) => c === "#010203",
      5000,
    )

    // The web view's own background is untouched.
    expect(await s.execute<string>("return getComputedStyle(document.documentElement).backgroundColor")).not.toBe(
      "rgb(1, 2, 3)",
    )
  })

  test("rejects unknown commands", async () => {
    const r = await invoke(session!, "no_such_command", {})
    expect(r.ok).toBe(false)
    expect(r.isError).toBe(true)
    expect(r.message).toContain("no_such_command")
  })

  test("cannot be made smaller than 720 x 500", async () => {
    const s = session!
    await s.setWindowRect({ width: 300, height: 200 })
    const rect = await waitFor(
      "the resize to settle",
      () => s.windowRect(),
      (r) => r.width < 1200,
    )
    expect(rect.width).toBeGreaterThanOrEqual(720)
    expect(rect.height).toBeGreaterThanOrEqual(500)
    const inner = await s.execute<number[]>("return [window.innerWidth, window.innerHeight]")
    expect(inner[0]).toBeGreaterThanOrEqual(720)
    expect(inner[1]).toBeGreaterThanOrEqual(500)
  })

  test("keeps local storage across a restart", async () => {
    const token = `t-${Date.now()}`
    await session!.execute('localStorage.setItem("e2e.persist", arguments[0])', [token])
    // Give the storage process a moment to write before the program is stopped.
    await new Promise((r) => setTimeout(r, 1500))
    await session!.close()
    session = undefined
    session = await open()
    expect(await session.execute<string | null>('return localStorage.getItem("e2e.persist")')).toBe(token)
  })
})
