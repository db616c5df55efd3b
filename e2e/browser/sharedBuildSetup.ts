// Global setup of a suite whose files run one after another: one client build
// for all of them, against a port and key every file's gateway then uses.
import { rmSync } from "node:fs"
import path from "node:path"
import type { TestProject } from "vitest/node"
import { buildSettings, newKey, stablePort } from "./clientBuild"
import { ROOT } from "./harness"
import { buildClient } from "./sessionStack"

export default async function setup(project: TestProject): Promise<() => void> {
  const port = await stablePort()
  const key = newKey()
  // Named by its port, so two runs at once never serve each other's build.
  const outDir = path.join(ROOT, "build", `e2e-${path.basename(project.config.root)}-shared-dist-${port}`)
  buildClient(outDir, `http://127.0.0.1:${port}`, key)
  project.provide("clientBuild", { outDir, port, key, settings: buildSettings() })
  return () => rmSync(outDir, { recursive: true, force: true })
}
