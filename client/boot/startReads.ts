// The hand-over of the first page's section reads from the root gate, which
// knows when the account is approved, to the shell's reads ahead, which know
// the sections. Whichever comes second starts them, so that neither waits for
// the other and the gate needs none of the shell's code.
import type { QueryClient } from "@tanstack/react-query"

export type StartReads = (client: QueryClient, path: string) => void

let start: StartReads | null = null
let asked: { client: QueryClient; path: string } | null = null

function run(fn: StartReads, client: QueryClient, path: string): void {
  // After the module graph that provided `fn` has finished loading.
  queueMicrotask(() => fn(client, path))
}

/** The gate: the page at `path` is about to open for an approved account. */
export function askStartReads(client: QueryClient, path: string): void {
  if (start) run(start, client, path)
  else asked = { client, path }
}

/** The shell's reads ahead, as their code loads. */
export function provideStartReads(fn: StartReads): void {
  start = fn
  if (asked) run(fn, asked.client, asked.path)
  asked = null
}
