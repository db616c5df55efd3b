import { QueryClient } from "@tanstack/react-query"
import { beforeEach, describe, expect, it, vi } from "vitest"

// Each case gets the hand-over in its first state.
let hand: typeof import("./startReads")
beforeEach(async () => {
  vi.resetModules()
  hand = await import("./startReads")
})

describe("the first page's reads are started whichever side comes second", () => {
  it.each([
    ["the gate asks before the shell's code has loaded", true],
    ["the shell's code has loaded before the gate asks", false],
  ])("%s", async (_name, askFirst) => {
    const client = new QueryClient()
    const started: [QueryClient, string][] = []
    const provide = () => hand.provideStartReads((c, path) => started.push([c, path]))
    if (askFirst) hand.askStartReads(client, "/notes")
    provide()
    if (!askFirst) hand.askStartReads(client, "/notes")
    expect(started).toEqual([])
    await Promise.resolve()
    expect(started).toEqual([[client, "/notes"]])
  })
})
