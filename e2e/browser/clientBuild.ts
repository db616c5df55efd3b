// The client build a stack serves. The build carries the backend's address
// and key, so a suite whose files run one after another builds it once (its
// global setup picks a port and key and every file's gateway takes them);
// without that, or when a file sets build settings of its own, the stack
// builds its own on a free port.
import { randomBytes } from "node:crypto"
import { createServer } from "node:net"
import { inject } from "vitest"
import { buildClient, freePort } from "./sessionStack"

export interface ClientBuild {
  outDir: string
  port: number
  key: string
  /** The build settings (VITE_*) of the environment the shared build was made in. */
  settings: Record<string, string>
}

declare module "vitest" {
  export interface ProvidedContext {
    clientBuild?: ClientBuild
  }
}

export function buildSettings(env: NodeJS.ProcessEnv = process.env): Record<string, string> {
  return Object.fromEntries(
    Object.entries(env)
      .filter((e): e is [string, string] => e[0].startsWith("VITE_") && e[1] !== undefined)
      .sort(([a], [b]) => a.localeCompare(b)),
  )
}

function sameSettings(a: Record<string, string>, b: Record<string, string>): boolean {
  return JSON.stringify(a) === JSON.stringify(b)
}

function sharedBuild(): ClientBuild | undefined {
  try {
    return inject("clientBuild")
  } catch {
    // Not under a runner that provides one (a bench, a script).
    return undefined
  }
}

function portIsFree(port: number): Promise<boolean> {
  return new Promise((resolve) => {
    const s = createServer()
    s.once("error", () => resolve(false))
    s.listen(port, "127.0.0.1", () => s.close(() => resolve(true)))
  })
}

/**
 * A port below the kernel's ephemeral range, so that no outgoing connection
 * made between two files can be sitting on it when the next gateway binds.
 */
export async function stablePort(): Promise<number> {
  for (let i = 0; i < 50; i++) {
    const port = 20000 + Math.floor(Math.random() * 12000)
    if (await portIsFree(port)) return port
  }
  return freePort()
}

export function newKey(): string {
  return `sb_publishable_e2e_${randomBytes(12).toString("hex")}`
}

/** The suite's shared build when it fits this process's build settings, else one of its own in outDir. */
export async function clientBuildFor(outDir: string): Promise<ClientBuild> {
  const shared = sharedBuild()
  if (shared && sameSettings(shared.settings, buildSettings())) return shared
  const port = await freePort()
  const key = newKey()
  buildClient(outDir, `http://127.0.0.1:${port}`, key)
  return { outDir, port, key, settings: buildSettings() }
}
