import { QueryClient, QueryClientProvider } from "@tanstack/react-query"
import { act, cleanup, render } from "@testing-library/react"
import { afterEach, describe, expect, it, vi } from "vitest"
import { sectionTypes, useReadsAheadSince } from "."
import { resetStartReads, sectionTypesAt, SectionReadsAhead, startReadsAhead } from "./readsAhead"

const sent = vi.hoisted(() => [] as string[])
vi.mock("../../data/backend", () => ({
  backend: {
    rpc: (name: string) => {
      sent.push(name)
      return Promise.resolve({ data: [], error: null })
    },
  },
}))

afterEach(() => {
  cleanup()
  resetStartReads()
  sent.length = 0
  vi.useRealTimers()
})

const all = () => sectionTypes().map((d) => d.code)
const settle = () => act(() => new Promise((resolve) => setTimeout(resolve, 0)))

describe("the sections a page reads ahead", () => {
  it.each([
    ["home", "/", all],
    ["a section page", sectionTypes()[1]?.nav.route ?? "", () => [sectionTypes()[1]?.code]],
    ["another page", "/users", () => []],
    ["an item page", "/item/x", () => []],
  ])("%s", (_name, path, expected) => {
    expect(sectionTypesAt(path)).toEqual(expected())
  })
})

/** Renders the page's reads ahead; answers when its reads began, as its cards see it. */
async function openPage(client: QueryClient, types: readonly string[]): Promise<number | null> {
  let since: number | null = null
  function Probe() {
    since = useReadsAheadSince()
    return null
  }
  render(
    <QueryClientProvider client={client}>
      <SectionReadsAhead types={types}>
        <Probe />
      </SectionReadsAhead>
    </QueryClientProvider>,
  )
  await settle()
  return since
}

describe("reads begun at the start", () => {
  it("serve the first page: its cards take them, nothing is read twice", async () => {
    const client = new QueryClient()
    const start = Date.now()
    startReadsAhead(client, "/", start)
    await settle()
    expect(sent.length).toBe(all().length)
    const since = await openPage(client, all())
    expect(since).toBe(start)
    expect(sent.length).toBe(all().length)
  })

  it("serve only the first page, and only if it reads the same sections", async () => {
    const client = new QueryClient()
    startReadsAhead(client, "/", Date.now())
    const other = await openPage(client, [all()[0] ?? ""])
    expect(other).not.toBe(null)
    cleanup()
    const before = Date.now()
    const home = await openPage(client, all())
    expect(home).toBeGreaterThanOrEqual(before)
  })

  it("do not serve a page opened long after them", async () => {
    const client = new QueryClient()
    startReadsAhead(client, "/", Date.now() - 60_000)
    const since = await openPage(client, all())
    expect(since).toBeGreaterThan(Date.now() - 1000)
  })

  it("are begun once per start", async () => {
    const client = new QueryClient()
    startReadsAhead(client, "/", 1000)
    await settle()
    client.clear()
    startReadsAhead(client, "/", 2000)
    await settle()
    expect(sent.length).toBe(all().length)
  })
})

describe("the own panels fetched with a page's reads", () => {
  it("fetches the panels of the page's sections once it draws, and only theirs", async () => {
    const withPanel = sectionTypes().filter((d) => d.Panel)
    expect(withPanel.length).toBeGreaterThan(1)
    const loads = withPanel.map((d) => vi.spyOn(d.Panel!, "load").mockResolvedValue(undefined))
    const counts = () => loads.map((l) => l.mock.calls.length)
    try {
      await openPage(new QueryClient(), [withPanel[0].code])
      expect(counts()).toEqual(withPanel.map((_, i) => (i === 0 ? 1 : 0)))
      cleanup()
      await openPage(new QueryClient(), all())
      expect(counts().every((n) => n >= 1)).toBe(true)
    } finally {
      loads.forEach((l) => l.mockRestore())
    }
  })
})
