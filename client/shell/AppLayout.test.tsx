import { QueryClient, QueryClientProvider } from "@tanstack/react-query"
import { act, cleanup, configure, fireEvent, render, screen, waitFor } from "@testing-library/react"
import { StrictMode } from "react"
import { createMemoryRouter, RouterProvider } from "react-router"
import { AppShell } from "./AppShell"
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest"
import { HeaderProvider } from "./HeaderProvider"
import { PHONE_QUERY } from "./layoutSizes"
import { appRoutes } from "./routes"
import { answering, fake, resetFake } from "../testing/fakeBackend"

// Whole trees of the component set render slowly on a busy machine.
configure({ asyncUtilTimeout: 10_000 })
vi.setConfig({ testTimeout: 60_000 })

// Pages are built elsewhere and stood in for, so these tests see only the shell.
vi.mock("../items/home/HomePage", async () => (await import("./testPages")).pageStubs)
vi.mock("../items/home/SectionPage", async () => (await import("./testPages")).pageStubs)
vi.mock("../items/item/ItemPage", async () => (await import("./testPages")).pageStubs)
vi.mock("../items/tags/TagPage", async () => (await import("./testPages")).pageStubs)
vi.mock("../items/journal/JournalPage", async () => (await import("./testPages")).pageStubs)
vi.mock("../items/hidden/HiddenPage", async () => (await import("./testPages")).pageStubs)
vi.mock("../items/hidden/TrashPage", async () => (await import("./testPages")).pageStubs)
vi.mock("../items/search/SearchPage", async () => (await import("./testPages")).pageStubs)
vi.mock("../people/users/UsersPage", async () => (await import("./testPages")).pageStubs)
vi.mock("../people/users/UserPage", async () => (await import("./testPages")).pageStubs)
vi.mock("../people/sharing/OfferPreviewPage", async () => (await import("./testPages")).pageStubs)
vi.mock("../people/profile/ProfilePage", async () => (await import("./testPages")).pageStubs)
vi.mock("../people/profile/SettingsPage", async () => (await import("./testPages")).pageStubs)
vi.mock("../people/profile/AdminPage", async () => (await import("./testPages")).pageStubs)
vi.mock("../data/backend", async () => ({ backend: (await import("../testing/fakeBackend")).fake.backend }))
const prefRows = vi.hoisted(() => ({ rows: [] as { key: string; value: unknown }[] }))
vi.mock("../data/tables", () => ({ readUserPrefs: async () => prefRows.rows }))
vi.mock("../session/SessionProvider", () => ({
  useSession: () => ({ session: { user: { id: "u1", email: "ann@example.org" } }, loading: false, recovery: false }),
}))

interface World {
  admin?: boolean
  displayName?: string | null
  badges?: { key: string; cnt: number }[] | "fail"
  changed?: { id: string; item_type: string }[] | "fail"
  commented?: { id: string; item_type: string }[] | "fail"
}

function answer(world: World) {
  fake.onRpc(
    answering((name, params) => {
      const pick = (v: unknown) => {
        if (v === "fail") throw { message: `Could not find the function public.${name}`, code: "PGRST202" }
        return v ?? []
      }
      if (name === "my_status")
        return [
          {
            approved: true,
            is_admin: world.admin ?? false,
            display_name: world.displayName ?? null,
            email: "ann@example.org",
          },
        ]
      if (name === "set_pref") {
        const { p_key, p_value } = params as { p_key: string; p_value: unknown }
        prefRows.rows = [...prefRows.rows.filter((r) => r.key !== p_key), { key: p_key, value: p_value }]
        return null
      }
      if (name === "nav_badges") return pick(world.badges)
      if (name === "changed_items") return pick(world.changed)
      if (name === "commented_items") return pick(world.commented)
      return null
    }),
  )
}

function renderShell(path: string, world: World = {}) {
  answer(world)
  const client = new QueryClient({ defaultOptions: { queries: { retry: false } } })
  const router = createMemoryRouter(appRoutes(), { initialEntries: [path] })
  const view = render(
    <QueryClientProvider client={client}>
      <HeaderProvider>
        <RouterProvider router={router} />
      </HeaderProvider>
    </QueryClientProvider>,
  )
  return { router, ...view }
}

const q = (sel: string) => document.querySelector(sel)
const navRoutes = () => [...document.querySelectorAll("[data-nav-route]")].map((e) => e.getAttribute("data-nav-route"))

beforeEach(() => {
  localStorage.clear()
  prefRows.rows = []
  resetFake()
})
afterEach(() => {
  cleanup()
  vi.unstubAllGlobals()
})

describe("navigation badges in the drawer", () => {
  it("chats add the unread count; dots go where their items are", async () => {
    renderShell("/notes", {
      badges: [
        { key: "chat", cnt: 2 },
        { key: "chat_unread", cnt: 3 },
        { key: "important:task", cnt: 1 },
      ],
      changed: [{ id: "n1", item_type: "note" }],
      commented: [{ id: "t1", item_type: "task" }],
    })
    await waitFor(() => expect(q('[data-nav-route="/chats"] [data-badge-count]')?.textContent).toBe("5"))
    await waitFor(() => expect(q('[data-nav-route="/notes"] [data-badge-dot="changed"]')).not.toBeNull())
    await waitFor(() => expect(q('[data-nav-route="/tasks"] [data-badge-dot="commented"]')).not.toBeNull())
    expect(q('[data-nav-route="/tasks"] [data-badge-dot="important"]')).not.toBeNull()
    expect(q('[data-nav-route="/notes"] [data-badge-dot="important"]')).toBeNull()
    expect(
      q('[data-nav-route="/settings"] [data-badge-count], [data-nav-route="/settings"] [data-badge-dot]'),
    ).toBeNull()
  })

  it("reads that fail (procedure missing) leave the navigation without badges", async () => {
    renderShell("/notes", { badges: "fail", changed: "fail", commented: "fail" })
    await waitFor(() =>
      expect(fake.names()).toEqual(expect.arrayContaining(["nav_badges", "changed_items", "commented_items"])),
    )
    expect(navRoutes()).toHaveLength(17)
    expect(q("[data-badge-count], [data-badge-dot]")).toBeNull()
  })
})

describe("administration entry", () => {
  const cases: [string, boolean, string | undefined][] = [
    ["an administrator sees it last", true, "/admin"],
    ["anyone else does not see it", false, "/trash"],
  ]
  it.each(cases)("%s", async (_n, admin, last) => {
    renderShell("/notes", { admin })
    await waitFor(() => expect(fake.names()).toContain("my_status"))
    await waitFor(() => expect(navRoutes().at(-1)).toBe(last))
    expect(navRoutes().slice(0, 12)).toEqual([
      "/tasks",
      "/events",
      "/lists",
      "/notes",
      "/files",
      "/projects",
      "/spaces",
      "/places",
      "/contacts",
      "/chats",
      "/mail",
      "/tags",
    ])
  })
})

describe("application bar", () => {
  it("the home page's header draws no breadcrumbs", async () => {
    renderShell("/")
    await waitFor(() => expect(q('[data-page="home"]')).not.toBeNull())
    expect(q('[data-testid="breadcrumbs"]')).toBeNull()
  })

  it("a page's crumbs follow the brand, without the brand crumb", async () => {
    renderShell("/journal")
    await waitFor(() => expect(q('[data-testid="breadcrumbs"]')?.textContent).toBe("/journal"))
  })

  const names: [string, string | null, string][] = [
    ["the display name", "Ann", "Ann"],
    ["else the session's e-mail", null, "ann@example.org"],
  ]
  it.each(names)("the profile link shows %s", async (_n, displayName, shown) => {
    renderShell("/", { displayName })
    await waitFor(() => expect(q('[data-testid="profile-link"]')?.textContent).toBe(shown))
  })

  it("the menu button narrows the drawer and stores the choice", async () => {
    prefRows.rows = [{ key: "leftMenu.open", value: true }]
    renderShell("/")
    await waitFor(() => expect(q('[data-testid="nav-drawer"]')?.getAttribute("data-wide")).toBe("true"))
    fireEvent.click(screen.getByLabelText("Menu"))
    await waitFor(() => expect(q('[data-testid="nav-drawer"]')?.getAttribute("data-wide")).toBe("false"))
    expect(fake.names()).toContain("set_pref")
    expect(q('[data-nav-route="/notes"]')?.textContent).toBe("")
  })

  it("a stored narrow drawer starts narrow", async () => {
    prefRows.rows = [{ key: "leftMenu.open", value: false }]
    localStorage.setItem("prefs.cache", JSON.stringify({ "leftMenu.open": false }))
    renderShell("/")
    await waitFor(() => expect(q('[data-testid="nav-drawer"]')?.getAttribute("data-wide")).toBe("false"))
  })

  it("the entry of the current path is marked", async () => {
    renderShell("/trash")
    await waitFor(() => expect(q('[aria-current="page"]')?.getAttribute("data-nav-route")).toBe("/trash"))
  })
})

describe("last route", () => {
  const cases: { name: string; start: string; stored: string | null; ends: string; action: string }[] = [
    {
      name: "home returns to the stored address with its query",
      start: "/",
      stored: "/item/abc?tab=files",
      ends: "/item/abc?tab=files",
      action: "REPLACE",
    },
    {
      name: "a deep link wins over the stored address",
      start: "/notes",
      stored: "/item/abc",
      ends: "/notes",
      action: "POP",
    },
    { name: "a stored home stays home", start: "/", stored: "/", ends: "/", action: "POP" },
    { name: "nothing stored stays home", start: "/", stored: null, ends: "/", action: "POP" },
    {
      name: "a stored foreign address is not followed",
      start: "/",
      stored: "//evil.example/x",
      ends: "/",
      action: "POP",
    },
    {
      name: "the boot page's own address returns to the stored one",
      start: "/index.html",
      stored: "/notes",
      ends: "/notes",
      action: "REPLACE",
    },
    {
      name: "the boot page's own address with nothing stored ends home",
      start: "/index.html",
      stored: null,
      ends: "/",
      action: "REPLACE",
    },
  ]
  it.each(cases)("$name", async (c) => {
    if (c.stored !== null) localStorage.setItem("lastRoute:u1", c.stored)
    const { router } = renderShell(c.start)
    await waitFor(() => expect(localStorage.getItem("lastRoute:u1")).toBe(c.ends))
    expect(router.state.location.pathname + router.state.location.search).toBe(c.ends)
    expect(router.state.historyAction).toBe(c.action)
  })

  it("every later change of path or query is written back, and only checked once", async () => {
    const { router } = renderShell("/notes")
    await act(() => router.navigate("/search?q=milk"))
    expect(localStorage.getItem("lastRoute:u1")).toBe("/search?q=milk")
    await act(() => router.navigate("/"))
    expect(localStorage.getItem("lastRoute:u1")).toBe("/")
    expect(router.state.location.pathname).toBe("/")
  })

  it("storage that refuses is not an error", async () => {
    vi.spyOn(Storage.prototype, "setItem").mockImplementation(() => {
      throw new Error("quota")
    })
    vi.spyOn(Storage.prototype, "getItem").mockImplementation(() => {
      throw new Error("denied")
    })
    const { router } = renderShell("/")
    await waitFor(() => expect(q('[data-page="home"]')).not.toBeNull())
    expect(router.state.location.pathname).toBe("/")
    vi.restoreAllMocks()
  })
})

describe("phone layout", () => {
  beforeEach(() => {
    vi.stubGlobal("matchMedia", (query: string) => ({
      matches: query.replace(/^@media /, "") === PHONE_QUERY,
      media: query,
      addEventListener: () => undefined,
      removeEventListener: () => undefined,
      addListener: () => undefined,
      removeListener: () => undefined,
    }))
  })

  const selected = () =>
    document.querySelector(".MuiBottomNavigationAction-root.Mui-selected .MuiBottomNavigationAction-label")
      ?.textContent ?? null

  it("has the bottom bar instead of the drawer and menu button", async () => {
    renderShell("/")
    await waitFor(() => expect(q('[data-testid="bottom-bar"]')).not.toBeNull())
    expect(q('[data-testid="nav-drawer"]')).toBeNull()
    expect(screen.queryByLabelText("Menu")).toBeNull()
    expect(selected()).toBe("Home")
  })

  it("the sections sheet opens, is highlighted, and choosing an entry goes there and closes it", async () => {
    const { router } = renderShell("/", {
      badges: [
        { key: "task", cnt: 2 },
        { key: "chat", cnt: 1 },
      ],
    })
    await waitFor(() => expect(q('[data-testid="bottom-bar"] [data-badge-count]')?.textContent).toBe("3"))
    fireEvent.click(screen.getByText("Sections"))
    await waitFor(() => expect(q('[data-testid="sections-sheet"]')).not.toBeNull())
    expect(selected()).toBe("Sections")
    fireEvent.click(q('[data-testid="sections-sheet"] [data-nav-route="/places"]') as HTMLElement)
    await waitFor(() => expect(router.state.location.pathname).toBe("/places"))
    await waitFor(() => expect(q('[data-testid="sections-sheet"]')).toBeNull())
    expect(selected()).toBeNull()
  })

  it("a tap on the dimmed page closes the sheet; Profile is highlighted on its page", async () => {
    const { router } = renderShell("/")
    fireEvent.click(await screen.findByText("Sections"))
    fireEvent.click(await screen.findByTestId("sheet-backdrop"))
    await waitFor(() => expect(q('[data-testid="sections-sheet"]')).toBeNull())
    fireEvent.click(screen.getByText("Profile"))
    await waitFor(() => expect(router.state.location.pathname).toBe("/profile"))
    // pages load as chunks: the layout moves on together with the page
    await waitFor(() => expect(q('[data-page="profile"]')).not.toBeNull())
    expect(selected()).toBe("Profile")
  })
})

describe("AppShell", () => {
  it("routes the browser's address and keeps working under a double mount", async () => {
    answer({})
    window.history.replaceState(null, "", "/journal")
    const client = new QueryClient({ defaultOptions: { queries: { retry: false } } })
    const { unmount } = render(
      <StrictMode>
        <QueryClientProvider client={client}>
          <HeaderProvider>
            <AppShell />
          </HeaderProvider>
        </QueryClientProvider>
      </StrictMode>,
    )
    await waitFor(() => expect(q('[data-page="journal"]')).not.toBeNull())
    fireEvent.click(q('[data-nav-route="/trash"]') as HTMLElement)
    await waitFor(() => expect(q('[data-page="trash"]')).not.toBeNull())
    expect(window.location.pathname).toBe("/trash")
    // the browser's back button still reaches the router
    act(() => window.history.back())
    await waitFor(() => expect(q('[data-page="journal"]')).not.toBeNull())
    unmount()
    window.history.replaceState(null, "", "/")
  })
})
