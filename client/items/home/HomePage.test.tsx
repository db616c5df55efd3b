import { QueryClient, QueryClientProvider } from "@tanstack/react-query"
import { act, cleanup, configure, render, waitFor } from "@testing-library/react"
import type { ComponentProps, ReactNode } from "react"
import { MemoryRouter } from "react-router"
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest"
import { changeLanguage } from "../../i18n"
import { HeaderProvider } from "../../shell/HeaderProvider"
import { answering, fake, resetFake } from "../../testing/fakeBackend"
import { sectionRow } from "../../testing/sectionFixtures"
import { SectionReadsAhead, sectionTypes } from "../registry"
import { HomePage } from "./HomePage"

// Whole trees of the component set render slowly on a busy machine.
configure({ asyncUtilTimeout: 10_000 })
vi.setConfig({ testTimeout: 60_000 })

vi.mock("../../data/backend", async () => ({ backend: (await import("../../testing/fakeBackend")).fake.backend }))

// Commits per card, seen by a profiler around each card the page draws.
const commits = new Map<string, number>()
vi.mock("../sections/SectionView", async (importOriginal) => {
  const real = await importOriginal<typeof import("../sections/SectionView")>()
  const { Profiler } = await import("react")
  const count = (id: string) => commits.set(id, (commits.get(id) ?? 0) + 1)
  return {
    SectionView: (props: ComponentProps<typeof real.SectionView>) => (
      <Profiler id={props.type} onRender={count}>
        <real.SectionView {...props} />
      </Profiler>
    ),
  }
})

const types = sectionTypes().map((d) => ({ type: d.code, rpc: d.section.read.rpc, mapped: !!d.section.read.toRow }))

/** Each section read waits until the test answers it. */
const waiting = new Map<string, (rows: unknown[]) => void>()

beforeEach(() => {
  changeLanguage("en")
  resetFake()
  commits.clear()
  waiting.clear()
  const reads = new Set<string>(types.map((t) => t.rpc))
  fake.onRpc(
    answering((name) => (reads.has(name) ? new Promise<unknown[]>((resolve) => waiting.set(name, resolve)) : [])),
  )
})
afterEach(() => cleanup())

function mount(wrap: (page: ReactNode) => ReactNode = (p) => p, first: ReactNode = <HomePage />) {
  const client = new QueryClient({ defaultOptions: { queries: { retry: false } } })
  const tree = (page: ReactNode) => (
    <QueryClientProvider client={client}>
      <MemoryRouter>
        <HeaderProvider>{wrap(page)}</HeaderProvider>
      </MemoryRouter>
    </QueryClientProvider>
  )
  const r = render(tree(first))
  return { later: (page: ReactNode) => r.rerender(tree(page)) }
}

const card = (type: string) => document.querySelector(`[data-section="${type}"]`)
const spinning = (type: string) => !!card(type)?.querySelector('[role="progressbar"]')
// Until no card has drawn for a while: a card's last draws (its chip moving
// to the empty strip) can trail its read on a busy machine.
async function settle() {
  let last = ""
  for (let n = 0; n < 50; n++) {
    await act(() => new Promise((r) => setTimeout(r, 30)))
    const now = JSON.stringify([...commits])
    if (now === last) return
    last = now
  }
}

describe("home page cards", () => {
  it("draw as their own reads arrive, and only the card whose read arrived draws again", async () => {
    mount()
    await waitFor(() => expect(waiting.size).toBe(types.length))
    await settle()
    // The first card's read comes last; every other card is drawn before it.
    const order = [...types.slice(1), types[0]]
    for (const [i, { type, rpc, mapped }] of order.entries()) {
      const before = new Map(commits)
      // Half the cards get a row, half nothing (their chips join the strip).
      const withRow = !mapped && i % 2 === 0
      await act(async () => waiting.get(rpc)!(withRow ? [sectionRow(`${type}-1`, `One ${type}`, type)] : []))
      await waitFor(() => expect(spinning(type)).toBe(false))
      if (withRow) expect(card(type)?.textContent).toContain(`One ${type}`)
      else expect(card(type)?.getAttribute("data-empty")).toBe("true")
      await settle()
      expect(commits.get(type)).toBeGreaterThan(before.get(type) ?? 0)
      const others = (m: Map<string, number>) => types.filter((t) => t.type !== type).map((t) => m.get(t.type) ?? 0)
      expect(others(commits)).toEqual(others(before))
      if (i === order.length - 2) expect(spinning(types[0].type)).toBe(true)
    }
  })

  it("read ahead by the page, are not read again as they mount", async () => {
    // The page's chunk arrives after the reads have answered.
    const ahead = (page: ReactNode) => <SectionReadsAhead types={types.map((t) => t.type)}>{page}</SectionReadsAhead>
    const { later } = mount(ahead, null)
    await waitFor(() => expect(waiting.size).toBe(types.length))
    await act(async () => {
      for (const { rpc } of types) waiting.get(rpc)!([])
    })
    await settle()
    later(<HomePage />)
    await waitFor(() => expect(types.every((t) => card(t.type) && !spinning(t.type))).toBe(true))
    await settle()
    const reads = fake.names().filter((n) => types.some((t) => t.rpc === n))
    expect(reads.sort()).toEqual(types.map((t) => t.rpc).sort())
  })
})
