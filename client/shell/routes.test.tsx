import { QueryClient, QueryClientProvider } from "@tanstack/react-query"
import { cleanup, configure, render, waitFor } from "@testing-library/react"
import { createMemoryRouter, Outlet, RouterProvider } from "react-router"
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest"
import { sectionType, sectionTypes } from "../items/registry"
import { answering, fake, resetFake } from "../testing/fakeBackend"
import { HeaderProvider } from "./HeaderProvider"
import { appRoutes } from "./routes"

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

beforeEach(() => {
  resetFake()
  fake.onRpc(answering(() => []))
})

afterEach(() => {
  cleanup()
  vi.restoreAllMocks()
})

function start(path: string) {
  // a previous page first, so a replaced entry shows as one entry, not two
  const router = createMemoryRouter(appRoutes(<Outlet />), { initialEntries: ["/notes", path], initialIndex: 1 })
  const client = new QueryClient({ defaultOptions: { queries: { retry: false } } })
  const { container } = render(
    <QueryClientProvider client={client}>
      <HeaderProvider>
        <RouterProvider router={router} />
      </HeaderProvider>
    </QueryClientProvider>,
  )
  return { router, container }
}

describe("routes", () => {
  const cases: [string, string, string, "PUSH" | "REPLACE" | "POP"][] = [
    ["/", "/", "home", "POP"],
    ["/notes", "/notes", "section:note", "POP"],
    ["/contacts", "/contacts", "section:contact", "POP"],
    ["/tags", "/tags", "section:tag", "POP"],
    ["/tag/t1", "/tag/t1", "tag", "POP"],
    ["/item/abc?tab=2", "/item/abc", "item", "POP"],
    ["/user/u1", "/user/u1", "user", "POP"],
    ["/preview/p1", "/preview/p1", "preview", "POP"],
    ["/journal", "/journal", "journal", "POP"],
    ["/hidden", "/hidden", "hidden", "POP"],
    ["/archive", "/hidden", "hidden", "REPLACE"],
    ["/trash", "/trash", "trash", "POP"],
    ["/search?q=x", "/search", "search", "POP"],
    ["/users", "/users", "users", "POP"],
    ["/admin", "/admin", "admin", "POP"],
    ["/profile", "/profile", "profile", "POP"],
    ["/settings", "/settings", "settings", "POP"],
    ["/nowhere", "/", "home", "REPLACE"],
    ["/item", "/", "home", "REPLACE"],
    ["/notes/extra", "/", "home", "REPLACE"],
  ]
  it.each(cases)("%s ends on %s", async (path, endPath, page, action) => {
    const { router, container } = start(path)
    await waitFor(() => expect(container.querySelector(`[data-page="${page}"]`)).not.toBeNull())
    expect(router.state.location.pathname).toBe(endPath)
    expect(router.state.historyAction).toBe(action)
  })

  // The stand-in pages read nothing, so every read seen here was started by the route.
  it.each([
    ["/", sectionTypes().map((d) => d.section.read.rpc)],
    ["/notes", [sectionType("note")!.section.read.rpc]],
  ])("%s starts its section reads with the route", async (path, reads) => {
    const { container } = start(path)
    await waitFor(() => expect(container.querySelector("[data-page]")).not.toBeNull())
    await waitFor(() => expect([...new Set(fake.names())].sort()).toEqual([...reads].sort()))
  })

  it("a replaced address leaves the previous entry one step back", async () => {
    const { router, container } = start("/archive")
    await waitFor(() => expect(container.querySelector('[data-page="hidden"]')).not.toBeNull())
    await router.navigate(-1)
    expect(router.state.location.pathname).toBe("/notes")
  })

  it("a page that throws shows the error screen in place of the routed area", async () => {
    function Boom(): never {
      throw new Error("kaput")
    }
    vi.spyOn(console, "error").mockImplementation(() => undefined)
    vi.spyOn(console, "warn").mockImplementation(() => undefined)
    const routes = appRoutes(<Outlet />)
    routes[0].children = [{ index: true, element: <Boom /> }]
    const router = createMemoryRouter(routes)
    const { container } = render(<RouterProvider router={router} />)
    await waitFor(() => expect(container.textContent).toContain("Unexpected Application Error!"))
    expect(container.querySelector("h3")?.textContent).toBe("kaput")
    expect(container.querySelector("h3")?.style.fontStyle).toBe("italic")
    expect(container.querySelector("pre")?.textContent).toContain("Boom")
  })
})
