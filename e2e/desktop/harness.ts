// Processes of the desktop suite: a private X server, WebKitWebDriver, and a way to
// read the screen. Each runs in its own process group so stopping it also stops the
// program it launched.
import { execFile, spawn, type ChildProcess } from "node:child_process"
import { createServer, type AddressInfo } from "node:net"
import path from "node:path"
import type { Readable } from "node:stream"
import { fileURLToPath } from "node:url"
import { promisify } from "node:util"

export const ROOT = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "../..")
export const HOST_BINARY = process.env.KELVORIA_HOST_BINARY ?? path.join(ROOT, "build/host/kelvoria")

const run = promisify(execFile)
const sleep = (ms: number) => new Promise((r) => setTimeout(r, ms))

export interface Running {
  stop(): Promise<void>
  output(): string
}

function supervise(child: ChildProcess): Running {
  let log = ""
  child.stdout?.on("data", (d: Buffer) => (log += d.toString()))
  child.stderr?.on("data", (d: Buffer) => (log += d.toString()))
  const exited = new Promise<void>((resolve) => child.once("exit", () => resolve()))
  return {
    output: () => log,
    async stop() {
      if (child.exitCode !== null || child.signalCode !== null || child.pid === undefined) return
      const group = -child.pid
      try {
        process.kill(group, "SIGTERM")
      } catch {
        return
      }
      const done = await Promise.race([exited.then(() => true), sleep(5000).then(() => false)])
      if (!done) {
        try {
          process.kill(group, "SIGKILL")
        } catch {
          /* already gone */
        }
        await exited
      }
    },
  }
}

export interface Xvfb extends Running {
  display: string
}

/** An X server on a display it picks itself (-displayfd), so parallel runs never collide. */
export async function startXvfb(): Promise<Xvfb> {
  const child = spawn("Xvfb", ["-displayfd", "3", "-screen", "0", "1600x1200x24", "-nolisten", "tcp"], {
    stdio: ["ignore", "pipe", "pipe", "pipe"],
    detached: true,
  })
  const fd = child.stdio[3] as Readable
  const display = await new Promise<string>((resolve, reject) => {
    let text = ""
    const timer = setTimeout(() => reject(new Error("Xvfb did not report a display")), 20_000)
    fd.on("data", (d: Buffer) => {
      text += d.toString()
      const m = /(\d+)\n/.exec(text)
      if (m) {
        clearTimeout(timer)
        resolve(`:${m[1]}`)
      }
    })
    child.once("exit", (code) => reject(new Error(`Xvfb exited with ${code}`)))
  })
  return { display, ...supervise(child) }
}

export async function freePort(): Promise<number> {
  return new Promise((resolve, reject) => {
    const server = createServer()
    server.once("error", reject)
    server.listen(0, "127.0.0.1", () => {
      const { port } = server.address() as AddressInfo
      server.close(() => resolve(port))
    })
  })
}

export interface Driver extends Running {
  url: string
}

/** WebKitWebDriver on a free port; the programs it launches inherit `env`. */
export async function startDriver(env: NodeJS.ProcessEnv): Promise<Driver> {
  const port = await freePort()
  const child = spawn("WebKitWebDriver", [`--port=${port}`, "--host=127.0.0.1"], {
    env,
    stdio: ["ignore", "pipe", "pipe"],
    detached: true,
  })
  const running = supervise(child)
  const url = `http://127.0.0.1:${port}`
  const deadline = Date.now() + 20_000
  for (;;) {
    try {
      const res = await fetch(`${url}/status`)
      const body = (await res.json()) as { value?: { ready?: boolean } }
      if (body.value?.ready) break
    } catch {
      /* not listening yet */
    }
    if (Date.now() > deadline) {
      await running.stop()
      throw new Error(`WebKitWebDriver did not start: ${running.output()}`)
    }
    await sleep(200)
  }
  return { url, ...running }
}

/** The colour of one screen pixel as "#RRGGBB" (ImageMagick's import reads the X server). */
export async function pixelAt(display: string, x: number, y: number): Promise<string> {
  const { stdout } = await run("import", [
    "-display",
    display,
    "-window",
    "root",
    "-crop",
    `1x1+${x}+${y}`,
    "-depth",
    "8",
    "txt:-",
  ])
  const m = /#([0-9A-Fa-f]{6})/.exec(stdout)
  if (!m) throw new Error(`unexpected import output: ${stdout}`)
  return `#${m[1].toUpperCase()}`
}

export async function waitFor<T>(
  what: string,
  probe: () => Promise<T>,
  ok: (v: T) => boolean,
  ms = 30_000,
): Promise<T> {
  const deadline = Date.now() + ms
  let last: T | undefined
  let error: unknown
  for (;;) {
    try {
      last = await probe()
      if (ok(last)) return last
    } catch (e) {
      error = e
    }
    if (Date.now() > deadline) {
      throw new Error(
        `timed out waiting for ${what}; last value ${JSON.stringify(last)} ${error === undefined ? "" : error instanceof Error ? error.message : JSON.stringify(error)}`,
      )
    }
    await sleep(250)
  }
}
