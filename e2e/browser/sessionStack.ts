// A throw-away backend and a client built against it, for the session suites:
// the local gateway on a temporary data directory and a free port, the client
// built into its own output directory with that address and key, served by the
// static web host, and Debian's Chromium.
import { spawn, spawnSync, type ChildProcess } from "node:child_process"
import { chmodSync, existsSync, mkdtempSync, readFileSync, rmSync } from "node:fs"
import { createServer } from "node:net"
import { tmpdir } from "node:os"
import path from "node:path"
import type { Browser } from "playwright-core"
import { createClient, type SupabaseClient } from "@supabase/supabase-js"
import { inject } from "vitest"
import { launchChromium, ROOT, startStaticHost, type StaticHost } from "./harness"

export const GATEWAY = process.env.KELVORIA_GATEWAY_BINARY ?? path.join(ROOT, "build/backend/gateway/kelvoria-backend")
export const PRODUCT_SITE = "https://site.kelvoria.test"

export function freePort(): Promise<number> {
  return new Promise((resolve, reject) => {
    const s = createServer()
    s.once("error", reject)
    s.listen(0, "127.0.0.1", () => {
      const { port } = s.address() as { port: number }
      s.close(() => resolve(port))
    })
  })
}

/** Builds the client against `backendUrl` into `outDir` (no-op when that build already exists). */
export function buildClient(outDir: string, backendUrl: string, key: string): void {
  const r = spawnSync("npx", ["vite", "build", "--outDir", outDir, "--emptyOutDir", "--logLevel", "warn"], {
    cwd: ROOT,
    env: {
      ...process.env,
      // The test runner sets NODE_ENV=test, which would give React's slow development build.
      NODE_ENV: "production",
      VITE_BACKEND_URL: backendUrl,
      VITE_PUBLISHABLE_KEY: key,
      VITE_PRODUCT_SITE: PRODUCT_SITE,
      VITE_PUBLIC_WEB_URL: "",
    },
    encoding: "utf8",
    stdio: ["ignore", "pipe", "pipe"],
  })
  if (r.status !== 0) throw new Error(`client build failed:\n${r.stdout}\n${r.stderr}`)
}

export interface Gateway {
  url: string
  key: string
  dataDir: string
  log: () => string
  stop(): Promise<void>
}

const PG_CTL = "/usr/lib/postgresql/15/bin/pg_ctl"

/** Stops a cluster left behind by a gateway that did not shut down cleanly. */
function stopLeftoverCluster(dataDir: string): void {
  const pgData = path.join(dataDir, "pg")
  if (!existsSync(path.join(pgData, "postmaster.pid"))) return
  const args = ["-D", pgData, "-m", "immediate", "-w", "stop"]
  const asRoot = typeof process.getuid === "function" && process.getuid() === 0
  spawnSync(asRoot ? "runuser" : PG_CTL, asRoot ? ["-u", "postgres", "--", PG_CTL, ...args] : args, { stdio: "ignore" })
}

declare module "vitest" {
  export interface ProvidedContext {
    /** A data directory whose cluster is made and migrated, copied by every gateway of the suite. */
    gatewayTemplate?: string
  }
}

function providedTemplate(): string | undefined {
  try {
    return inject("gatewayTemplate")
  } catch {
    // Not under a runner that provides one (a bench, a script).
    return undefined
  }
}

/**
 * A new data directory for a gateway: a copy of the suite's migrated template
 * when there is one (a second instead of making and migrating a cluster),
 * else empty. `cp -a` keeps the cluster's owner when the tests run as root.
 */
function newDataDir(): string {
  const dataDir = mkdtempSync(path.join(tmpdir(), "kelvoria-e2e-session-"))
  const template = providedTemplate()
  if (template && existsSync(path.join(template, "pg", "PG_VERSION"))) {
    const r = spawnSync("cp", ["-a", `${template}/.`, dataDir], { encoding: "utf8" })
    if (r.status !== 0) throw new Error(`cannot copy the gateway template: ${r.stderr}`)
  }
  // The postgres account must pass through to its cluster.
  chmodSync(dataDir, 0o711)
  return dataDir
}

/**
 * Starts a gateway once on `dataDir`, so that its cluster is made and every
 * migration applied, then stops it and leaves the directory for copying.
 */
export async function prepareGatewayTemplate(dataDir: string): Promise<void> {
  const gateway = await startGateway({
    port: await freePort(),
    key: newTemplateKey(),
    origins: ["http://127.0.0.1"],
    siteUrl: "http://127.0.0.1",
    dataDir,
  })
  await gateway.stop()
}

function newTemplateKey(): string {
  return `sb_publishable_template_${Date.now().toString(16)}`
}

/**
 * Starts the local backend and waits until it answers. Without `dataDir` it
 * runs on a throw-away directory that `stop` removes; with one, `stop`
 * leaves it to its owner.
 */
export async function startGateway(opts: {
  port: number
  key: string
  origins: string[]
  siteUrl: string
  dataDir?: string
}): Promise<Gateway> {
  if (!existsSync(GATEWAY)) throw new Error(`${GATEWAY} is missing: run scripts/build.sh first`)
  const dataDir = opts.dataDir ?? newDataDir()
  let output = ""
  const child: ChildProcess = spawn(
    GATEWAY,
    [
      "--data-dir",
      dataDir,
      "--port",
      String(opts.port),
      "--publishable-key",
      opts.key,
      "--cors-origins",
      opts.origins.join(","),
      "--site-url",
      opts.siteUrl,
      "--workers",
      "2",
    ],
    { stdio: ["ignore", "pipe", "pipe"], env: { ...process.env, KELVORIA_SMTP_HOST: "" } },
  )
  const exited = new Promise<void>((resolve) => child.once("exit", () => resolve()))
  const running = () => child.exitCode === null && child.signalCode === null
  child.stdout!.on("data", (d) => (output += d))
  child.stderr!.on("data", (d) => (output += d))
  const url = `http://127.0.0.1:${opts.port}`

  const gateway: Gateway = {
    url,
    key: opts.key,
    dataDir,
    log: () => output,
    async stop() {
      if (running()) {
        child.kill("SIGTERM")
        const timer = setTimeout(() => child.kill("SIGKILL"), 20_000)
        await exited
        clearTimeout(timer)
      }
      stopLeftoverCluster(dataDir)
      if (!opts.dataDir) rmSync(dataDir, { recursive: true, force: true })
    },
  }

  const deadline = Date.now() + 120_000
  for (;;) {
    if (!running()) {
      await gateway.stop()
      throw new Error(`the gateway exited early:\n${output}`)
    }
    if (/ready/i.test(output)) {
      try {
        const r = await fetch(`${url}/auth/v1/health`, { headers: { apikey: opts.key } })
        if (r.ok) return gateway
      } catch {
        // not listening yet
      }
    }
    if (Date.now() > deadline) {
      await gateway.stop()
      throw new Error(`the gateway did not become ready:\n${output}`)
    }
    await new Promise((r) => setTimeout(r, 200))
  }
}

export interface Mail {
  to: string
  subject: string
  text: string
  links: string[]
}

/** Every message in the gateway's local outbox, oldest first (its listing endpoint). */
export async function outbox(gw: Gateway): Promise<Mail[]> {
  const res = await fetch(`${gw.url}/_local/outbox`)
  if (!res.ok) throw new Error(`outbox listing answered ${res.status}`)
  return (await res.json()) as Mail[]
}

/** Waits for a message to `to` beyond the first `seen` ones to that address. */
export async function waitForMail(gw: Gateway, to: string, seen: number): Promise<Mail> {
  const deadline = Date.now() + 20_000
  for (;;) {
    const mine = (await outbox(gw)).filter((m) => m.to.toLowerCase() === to.toLowerCase())
    if (mine.length > seen) return mine[mine.length - 1]
    if (Date.now() > deadline) throw new Error(`no mail to ${to}`)
    await new Promise((r) => setTimeout(r, 200))
  }
}

// Node 20 has no WebSocket; the test's own clients never open the realtime
// channel, so a transport that refuses to connect stands in for one.
class NoWebSocket {
  constructor() {
    throw new Error("the session suites do not use the realtime channel")
  }
}
type Transport = NonNullable<NonNullable<Parameters<typeof createClient>[2]>["realtime"]>["transport"]

/** A supabase-js client of the test itself (no browser), e.g. the administrator's. */
export function nodeClient(gw: Gateway): SupabaseClient {
  return createClient(gw.url, gw.key, {
    auth: { persistSession: false, autoRefreshToken: false, detectSessionInUrl: false },
    realtime: { transport: NoWebSocket as unknown as Transport },
  })
}

export function adminPassword(gw: Gateway): string {
  return readFileSync(path.join(gw.dataDir, "admin-password.txt"), "utf8").trim()
}

export interface SessionStack {
  gateway: Gateway
  web: StaticHost
  browser: Browser
  close(): Promise<void>
}

/**
 * `outDir` is where this stack's client is built: the build carries the
 * gateway's port, so suites that may run at the same time need their own.
 */
export async function startSessionStack(outDir = path.join(ROOT, "build/e2e-session-dist")): Promise<SessionStack> {
  // Loaded on use: that module builds with this one's buildClient.
  const { clientBuildFor } = await import("./clientBuild")
  const built = await clientBuildFor(outDir)
  const { port, key } = built
  const web = await startStaticHost(built.outDir)
  let gateway: Gateway | undefined
  try {
    gateway = await startGateway({ port, key, origins: [web.url], siteUrl: web.url })
    const browser = await launchChromium()
    const gw = gateway
    return {
      gateway: gw,
      web,
      browser,
      async close() {
        await browser.close().catch(() => {})
        await gw.stop()
        await web.close()
      },
    }
  } catch (e) {
    await gateway?.stop()
    await web.close()
    throw e
  }
}
