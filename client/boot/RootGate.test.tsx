import { QueryClient, QueryClientProvider } from "@tanstack/react-query"
import { act, cleanup, render, screen } from "@testing-library/react"
import type { ReactNode } from "react"
import { afterAll, afterEach, describe, expect, it, vi } from "vitest"
import { lastRouteKey } from "../shell/lastRoute"
import { RootGate } from "./RootGate"
import { provideStartReads } from "./startReads"

type GateSession = { loading: boolean; recovery: boolean; session: unknown }

const gate = vi.hoisted(() => {
  const session: GateSession = { loading: false, recovery: false, session: null }
  return {
    session,
    status: { loading: false, status: null as { approved: boolean } | null },
    prefsReady: false,
    statusEnabled: [] as boolean[],
    shellLoaded: false,
    readsAt: [] as string[],
  }
})

vi.mock("../session/SessionProvider", () => ({ useSession: () => gate.session }))
vi.mock("../session/accountStatus", () => ({
  useAccountStatus: (enabled: boolean) => {
    gate.statusEnabled.push(enabled)
    return gate.status
  },
}))
vi.mock("../prefs", () => ({ usePrefsReady: (enabled: boolean) => enabled && gate.prefsReady }))
vi.mock("../session/SignInScreen", () => ({ SignInScreen: () => <div>sign-in</div> }))
vi.mock("../session/NewPasswordScreen", () => ({ NewPasswordScreen: () => <div>new-password</div> }))
vi.mock("../session/ModerationNotice", () => ({ ModerationNotice: () => <div>moderation</div> }))
// Marks when the shell's code is loaded.
const shellModule = vi.hoisted(() => () => {
  gate.shellLoaded = true
  return { AppShell: () => <div>application</div> }
})
vi.mock("../shell/AppShell", shellModule)
// The shell's reads ahead, as they would take the hand-over: only the address counts here.
provideStartReads((_client, path) => gate.readsAt.push(path))

function withClient(node: ReactNode) {
  return <QueryClientProvider client={new QueryClient()}>{node}</QueryClientProvider>
}

afterEach(() => {
  cleanup()
  gate.statusEnabled = []
  gate.readsAt = []
})

// The gate starts loading the shell without waiting for it; on a busy machine
// that load can outlive the file and run after its mocks are gone.
afterAll(async () => {
  await import("../shell/AppShell")
})

const someone = { user: { id: "u1" } }

type Case = {
  session: unknown
  loading?: boolean
  recovery?: boolean
  statusLoading?: boolean
  status?: { approved: boolean } | null
  prefsReady?: boolean
}

/** Renders the gate and lets a screen that loads on demand arrive before anyone looks. */
async function renderGate() {
  await act(async () => {
    render(withClient(<RootGate />))
    await new Promise((resolve) => setTimeout(resolve, 0))
  })
}

function shown(): string {
  if (screen.queryByRole("progressbar")) return "spinner"
  return screen.getByText(/sign-in|new-password|moderation|application/).textContent ?? ""
}

describe("root gate order of precedence", () => {
  const cases: Array<[string, Case, string]> = [
    ["session still read", { session: null, loading: true }, "spinner"],
    ["session still read, even after a recovery link", { session: null, loading: true, recovery: true }, "spinner"],
    ["recovery link while signed out", { session: null, recovery: true }, "new-password"],
    [
      "recovery link while signed in as someone else",
      { session: someone, recovery: true, status: { approved: true }, prefsReady: true },
      "new-password",
    ],
    ["signed in, status loading", { session: someone, statusLoading: true }, "spinner"],
    ["signed in, not approved", { session: someone, status: { approved: false } }, "moderation"],
    ["signed in, no status row (or a failed read)", { session: someone, status: null }, "moderation"],
    [
      "approved, preferences not yet available",
      { session: someone, status: { approved: true }, prefsReady: false },
      "spinner",
    ],
    ["approved with preferences", { session: someone, status: { approved: true }, prefsReady: true }, "application"],
    ["signed out", { session: null }, "sign-in"],
  ]
  it.each(cases)("%s", async (_name, c, expected) => {
    gate.session = { loading: c.loading ?? false, recovery: c.recovery ?? false, session: c.session }
    gate.status = { loading: c.statusLoading ?? false, status: c.status ?? null }
    gate.prefsReady = c.prefsReady ?? false
    await renderGate()
    expect(shown()).toBe(expected)
  })

  it("reads the account status only with a session", async () => {
    gate.session = { loading: false, recovery: false, session: null }
    await renderGate()
    expect(gate.statusEnabled).toEqual([])
  })
})

describe("the shell's code", () => {
  it("is not loaded for the sign-in screen, and is fetched as soon as a signed-in status is being read", async () => {
    vi.resetModules()
    vi.doMock("../shell/AppShell", shellModule)
    gate.shellLoaded = false
    const fresh = await import("./RootGate")
    gate.session = { loading: false, recovery: false, session: null }
    await act(async () => {
      render(withClient(<fresh.RootGate />))
      await new Promise((resolve) => setTimeout(resolve, 0))
    })
    expect(shown()).toBe("sign-in")
    expect(gate.shellLoaded).toBe(false)
    cleanup()

    gate.session = { loading: false, recovery: false, session: someone }
    gate.status = { loading: true, status: null }
    await act(async () => {
      render(withClient(<fresh.RootGate />))
      await new Promise((resolve) => setTimeout(resolve, 0))
    })
    expect(shown()).toBe("spinner")
    expect(gate.shellLoaded).toBe(true)
  })
})

describe("the first page's section reads", () => {
  const cases: Array<[string, { address: string; stored?: string; approved: boolean }, string[]]> = [
    ["at the start address", { address: "/", approved: true }, ["/"]],
    ["at the boot page's address", { address: "/index.html", approved: true }, ["/"]],
    ["at the start, back to the last page", { address: "/", stored: "/notes?x=1", approved: true }, ["/notes"]],
    ["at a deep link, whatever the last page", { address: "/tasks", stored: "/notes", approved: true }, ["/tasks"]],
    ["not for an account waiting for approval", { address: "/", approved: false }, []],
  ]
  it.each(cases)("%s", async (_name, c, expected) => {
    window.history.replaceState(null, "", c.address)
    if (c.stored) window.localStorage.setItem(lastRouteKey("u1"), c.stored)
    gate.session = { loading: false, recovery: false, session: someone }
    gate.status = { loading: false, status: { approved: c.approved } }
    gate.prefsReady = false
    try {
      await renderGate()
      await act(() => new Promise((resolve) => setTimeout(resolve, 0)))
      expect(gate.readsAt).toEqual(expected)
    } finally {
      window.localStorage.clear()
      window.history.replaceState(null, "", "/")
    }
  })
})
