import { act, cleanup, configure, fireEvent, render, screen, waitFor } from "@testing-library/react"
import { useState } from "react"
import { createMemoryRouter, RouterProvider, useNavigate } from "react-router"
import { afterEach, describe, expect, it, vi } from "vitest"
import { promptIfUnsaved } from "./unsavedRegistry"
import { UnsavedChangesGuard } from "./UnsavedChangesGuard"

// Whole trees of the component set render slowly on a busy machine.
configure({ asyncUtilTimeout: 10_000 })
vi.setConfig({ testTimeout: 60_000 })

afterEach(cleanup)

function Editors({ guards }: { guards: string[] }) {
  const navigate = useNavigate()
  return (
    <div>
      {guards.map((g) => (
        <UnsavedChangesGuard key={g} dirty message={`leave ${g}?`} />
      ))}
      <button onClick={() => void navigate("/other")}>other page</button>
      <button onClick={() => void navigate("/?q=1")}>same page</button>
    </div>
  )
}

function renderAt(element: React.ReactNode) {
  const router = createMemoryRouter([
    { path: "/", element },
    { path: "/other", element: <div>other</div> },
  ])
  render(<RouterProvider router={router} />)
  return router
}

describe("unsaved-changes registry", () => {
  it("two dirty guards: back asks the later one; unmounting the first keeps the second", async () => {
    function Two() {
      const [first, setFirst] = useState(true)
      return (
        <>
          {first && <UnsavedChangesGuard dirty message="leave A?" />}
          <UnsavedChangesGuard dirty message="leave B?" />
          <button onClick={() => setFirst(false)}>drop A</button>
        </>
      )
    }
    renderAt(<Two />)
    const proceed = vi.fn()
    let asked = false
    act(() => {
      asked = promptIfUnsaved(proceed)
    })
    expect(asked).toBe(true)
    expect(await screen.findByText("leave B?")).toBeTruthy()
    expect(screen.queryByText("leave A?")).toBeNull()
    fireEvent.click(screen.getByText("Cancel"))
    await waitFor(() => expect(screen.queryByText("leave B?")).toBeNull())
    expect(proceed).not.toHaveBeenCalled()

    fireEvent.click(screen.getByText("drop A"))
    act(() => {
      asked = promptIfUnsaved(proceed)
    })
    expect(asked).toBe(true)
    expect(await screen.findByText("leave B?")).toBeTruthy()
    fireEvent.click(screen.getByText("Don't save"))
    expect(proceed).toHaveBeenCalledTimes(1)
  })

  it("a clean guard lets the back key go on by itself", () => {
    renderAt(<UnsavedChangesGuard dirty={false} />)
    expect(promptIfUnsaved(() => undefined)).toBe(false)
  })
})

describe("UnsavedChangesGuard navigation", () => {
  it("holds a change of page until the user leaves", async () => {
    const router = renderAt(<Editors guards={["A"]} />)
    fireEvent.click(screen.getByText("other page"))
    expect(await screen.findByText("leave A?")).toBeTruthy()
    expect(router.state.location.pathname).toBe("/")
    fireEvent.click(screen.getByText("Don't save"))
    await waitFor(() => expect(router.state.location.pathname).toBe("/other"))
  })

  it("cancel stays on the page", async () => {
    const router = renderAt(<Editors guards={["A"]} />)
    fireEvent.click(screen.getByText("other page"))
    fireEvent.click(await screen.findByText("Cancel"))
    await waitFor(() => expect(screen.queryByText("leave A?")).toBeNull())
    expect(router.state.location.pathname).toBe("/")
  })

  it("a change of query alone is not held", async () => {
    const router = renderAt(<Editors guards={["A"]} />)
    fireEvent.click(screen.getByText("same page"))
    await waitFor(() => expect(router.state.location.search).toBe("?q=1"))
    expect(screen.queryByText("leave A?")).toBeNull()
  })

  const saves: [string, () => Promise<boolean | void>, string][] = [
    ["saved", async () => true, "/other"],
    ["saved without a result", async () => undefined, "/other"],
    ["save refused", async () => false, "/"],
    ["save threw", async () => Promise.reject(new Error("offline")), "/"],
  ]
  it.each(saves)("Save: %s", async (_n, onSave, endsAt) => {
    function Page() {
      const navigate = useNavigate()
      return (
        <>
          <UnsavedChangesGuard dirty onSave={onSave} />
          <button onClick={() => void navigate("/other")}>other page</button>
        </>
      )
    }
    const router = renderAt(<Page />)
    fireEvent.click(screen.getByText("other page"))
    fireEvent.click(await screen.findByText("Save"))
    await waitFor(() => expect(screen.getByText("Save").closest("button")?.disabled).toBe(false))
    await waitFor(() => expect(router.state.location.pathname).toBe(endsAt))
  })

  it("asks the browser before unloading while dirty", () => {
    renderAt(<Editors guards={["A"]} />)
    const e = new Event("beforeunload", { cancelable: true })
    window.dispatchEvent(e)
    expect(e.defaultPrevented).toBe(true)
  })
})
