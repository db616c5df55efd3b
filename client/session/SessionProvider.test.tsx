import { QueryClient, QueryClientProvider } from "@tanstack/react-query"
import { act, cleanup, render as rtlRender, screen } from "@testing-library/react"
import type { ReactElement } from "react"
import type { AuthChangeEvent, Session } from "@supabase/supabase-js"
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest"

type Listener = (event: AuthChangeEvent, session: Session | null) => void

const auth = vi.hoisted(() => ({
  listeners: new Set<(event: string, session: unknown) => void>(),
  stored: null as { resolve: (s: unknown) => void } | null,
}))

vi.mock("./authApi", () => ({
  readStoredSession: () => new Promise((resolve) => (auth.stored = { resolve })),
  onAuthChange: (listener: (event: string, session: unknown) => void) => {
    auth.listeners.add(listener)
    return () => auth.listeners.delete(listener)
  },
}))

vi.mock("./accountApi", () => ({ fetchMyStatus: vi.fn() }))

function emit(event: AuthChangeEvent, session: Session | null) {
  for (const l of [...auth.listeners]) (l as Listener)(event, session)
}
const sessionOf = (id: string) => ({ access_token: `t-${id}`, user: { id, email: `${id}@x.y` } }) as unknown as Session

async function load() {
  // Fresh module per test: the recovery latch is module state.
  vi.resetModules()
  auth.listeners.clear()
  return import("./SessionProvider")
}

function Probe({
  useSession,
}: {
  useSession: () => { session: Session | null; loading: boolean; recovery: boolean; clearRecovery: () => void }
}) {
  const s = useSession()
  return (
    <div>
      <span data-testid="state">{`${s.loading ? "loading" : "ready"}|${s.session?.user.id ?? "none"}|${s.recovery ? "recovery" : "-"}`}</span>
      <button onClick={s.clearRecovery}>clear</button>
    </div>
  )
}
const state = () => screen.getByTestId("state").textContent

let queryClient: QueryClient
function render(ui: ReactElement) {
  return rtlRender(<QueryClientProvider client={queryClient}>{ui}</QueryClientProvider>)
}

beforeEach(() => {
  auth.stored = null
  queryClient = new QueryClient()
})
afterEach(cleanup)

describe("SessionProvider", () => {
  it("is loading until the stored session is read, then every event replaces the session", async () => {
    const { SessionProvider, useSession } = await load()
    render(
      <SessionProvider>
        <Probe useSession={useSession} />
      </SessionProvider>,
    )
    expect(state()).toBe("loading|none|-")
    await act(async () => auth.stored!.resolve(sessionOf("u1")))
    expect(state()).toBe("ready|u1|-")
    act(() => emit("SIGNED_IN", sessionOf("u2")))
    expect(state()).toBe("ready|u2|-")
    act(() => emit("TOKEN_REFRESHED", sessionOf("u2")))
    expect(state()).toBe("ready|u2|-")
    act(() => emit("SIGNED_OUT", null))
    expect(state()).toBe("ready|none|-")
  })

  it("a recovery event sets the flag, whoever was signed in, until it is cleared", async () => {
    const { SessionProvider, useSession } = await load()
    render(
      <SessionProvider>
        <Probe useSession={useSession} />
      </SessionProvider>,
    )
    await act(async () => auth.stored!.resolve(sessionOf("someone-else")))
    act(() => emit("PASSWORD_RECOVERY", sessionOf("u1")))
    expect(state()).toBe("ready|u1|recovery")
    act(() => screen.getByText("clear").click())
    expect(state()).toBe("ready|u1|-")
  })

  it("keeps a recovery announced before the provider mounted", async () => {
    const { SessionProvider, useSession } = await load()
    emit("PASSWORD_RECOVERY", sessionOf("u1"))
    render(
      <SessionProvider>
        <Probe useSession={useSession} />
      </SessionProvider>,
    )
    expect(state()).toContain("|recovery")
    act(() => screen.getByText("clear").click())
    cleanup()
    // once cleared it does not come back on the next mount
    render(
      <SessionProvider>
        <Probe useSession={useSession} />
      </SessionProvider>,
    )
    expect(state()).toBe("loading|none|-")
  })

  it("unsubscribes when it goes away", async () => {
    const { SessionProvider, useSession } = await load()
    const latchOnly = auth.listeners.size
    const view = render(
      <SessionProvider>
        <Probe useSession={useSession} />
      </SessionProvider>,
    )
    expect(auth.listeners.size).toBe(latchOnly + 1)
    view.unmount()
    expect(auth.listeners.size).toBe(latchOnly)
  })

  it("drops the account status when the user changes, not when the same user's token is refreshed", async () => {
    const { SessionProvider, useSession } = await load()
    const { MY_STATUS_KEY } = await import("./accountStatus")
    render(
      <SessionProvider>
        <Probe useSession={useSession} />
      </SessionProvider>,
    )
    await act(async () => auth.stored!.resolve(sessionOf("u1")))
    queryClient.setQueryData(MY_STATUS_KEY, { approved: true })
    act(() => emit("TOKEN_REFRESHED", sessionOf("u1")))
    expect(queryClient.getQueryData(MY_STATUS_KEY)).toEqual({ approved: true })
    act(() => emit("SIGNED_IN", sessionOf("u2")))
    expect(queryClient.getQueryData(MY_STATUS_KEY)).toBeUndefined()
    queryClient.setQueryData(MY_STATUS_KEY, { approved: false })
    act(() => emit("SIGNED_OUT", null))
    expect(queryClient.getQueryData(MY_STATUS_KEY)).toBeUndefined()
  })

  it.each<[string, [AuthChangeEvent, string | null][], string]>([
    ["the first read keeps a deep link", [], "/item/x?tab=1"],
    ["a refreshed token keeps the user's address", [["TOKEN_REFRESHED", "u1"]], "/item/x?tab=1"],
    ["signing out leaves it for home", [["SIGNED_OUT", null]], "/"],
    ["another account signing in leaves it for home", [["SIGNED_IN", "u2"]], "/"],
  ])("%s", async (_name, events, address) => {
    window.history.replaceState(null, "", "/item/x?tab=1")
    const { SessionProvider, useSession } = await load()
    render(
      <SessionProvider>
        <Probe useSession={useSession} />
      </SessionProvider>,
    )
    await act(async () => auth.stored!.resolve(sessionOf("u1")))
    for (const [event, id] of events) act(() => emit(event, id ? sessionOf(id) : null))
    expect(window.location.pathname + window.location.search).toBe(address)
  })
})
