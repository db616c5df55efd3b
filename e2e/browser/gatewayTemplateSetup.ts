// Global setup of a suite that starts a gateway per file: the cluster is made
// and migrated once, and every file's gateway starts on a copy of it.
import { mkdtempSync, rmSync } from "node:fs"
import { tmpdir } from "node:os"
import path from "node:path"
import type { TestProject } from "vitest/node"
import { prepareGatewayTemplate } from "./sessionStack"

export default async function setup(project: TestProject): Promise<() => void> {
  const dir = mkdtempSync(path.join(tmpdir(), "kelvoria-e2e-template-"))
  await prepareGatewayTemplate(dir)
  project.provide("gatewayTemplate", dir)
  return () => rmSync(dir, { recursive: true, force: true })
}
