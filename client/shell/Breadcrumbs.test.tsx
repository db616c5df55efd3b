import { act, cleanup, configure, render, screen } from "@testing-library/react"
import { MemoryRouter } from "react-router"
import { afterEach, describe, expect, it, vi } from "vitest"
import { Breadcrumbs } from "./Breadcrumbs"
import type { Header } from "./HeaderProvider"

// Whole trees of the component set render slowly on a busy machine.
configure({ asyncUtilTimeout: 10_000 })
vi.setConfig({ testTimeout: 60_000 })

afterEach(cleanup)

describe("Breadcrumbs", () => {
  const draw = (header: Header | null) =>
    render(
      <MemoryRouter>
        <Breadcrumbs header={header} />
      </MemoryRouter>,
    )

  it.each([
    ["no header", null],
    ["only the brand crumb", { crumbs: [{ label: "kelvoria", to: "/" }] }],
    ["no crumbs", { crumbs: [] }],
  ])("%s draws nothing", (_n, header) => {
    draw(header)
    expect(document.querySelector('[data-testid="breadcrumbs"]')).toBeNull()
  })

  it("links crumbs with routes, keeps raw labels' case, and offers edit and hide", () => {
    const onEdit = vi.fn()
    const onHide = vi.fn()
    draw({
      crumbs: [
        { label: "kelvoria", to: "/" },
        { label: "Notes", to: "/notes" },
        { label: "Shelf" },
        { label: "My Note", raw: true },
      ],
      onEdit,
      onHide,
    })
    const nav = document.querySelector('[data-testid="breadcrumbs"]') as HTMLElement
    expect(nav.textContent).toBe("/Notes/Shelf/My Note")
    const link = screen.getByText("Notes").closest("a")
    expect(link?.getAttribute("href")).toBe("/notes")
    expect(screen.getByText("Shelf").closest("a")).toBeNull()
    expect(getComputedStyle(screen.getByText("Notes")).textTransform).toBe("lowercase")
    expect(getComputedStyle(screen.getByText("My Note")).textTransform).toBe("none")
    act(() => screen.getByLabelText("Edit").click())
    act(() => screen.getByLabelText("Hide").click())
    expect(onEdit).toHaveBeenCalledTimes(1)
    expect(onHide).toHaveBeenCalledTimes(1)
  })

  it("a last crumb with a route is still plain text", () => {
    draw({
      crumbs: [
        { label: "kelvoria", to: "/" },
        { label: "Journal", to: "/journal" },
      ],
    })
    expect(screen.getByText("Journal").closest("a")).toBeNull()
    expect(screen.queryByLabelText("Edit")).toBeNull()
  })
})
