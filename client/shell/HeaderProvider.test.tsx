import { cleanup, configure, fireEvent, render, screen } from "@testing-library/react"
import { useState } from "react"
import { MemoryRouter } from "react-router"
import { afterEach, describe, expect, it, vi } from "vitest"
import { Breadcrumbs } from "./Breadcrumbs"
import { HeaderProvider, useCurrentHeader, useHeader } from "./HeaderProvider"

// Whole trees of the component set render slowly on a busy machine.
configure({ asyncUtilTimeout: 10_000 })
vi.setConfig({ testTimeout: 60_000 })

afterEach(cleanup)

function Bar() {
  const header = useCurrentHeader()
  return <Breadcrumbs header={header} />
}

function Page({ title }: { title: string }) {
  useHeader(() => ({ crumbs: [{ label: "kelvoria", to: "/" }, { label: title }] }), [title])
  return null
}

function App() {
  const [title, setTitle] = useState("First")
  const [shown, setShown] = useState(true)
  return (
    <MemoryRouter>
      <HeaderProvider>
        <Bar />
        {shown && <Page title={title} />}
        <button onClick={() => setTitle("Second")}>rename</button>
        <button onClick={() => setShown(false)}>leave</button>
      </HeaderProvider>
    </MemoryRouter>
  )
}

const crumbsText = () => document.querySelector('[data-testid="breadcrumbs"]')?.textContent ?? null

describe("useHeader", () => {
  it("replaces the header when its dependencies change and clears it when the page goes", () => {
    render(<App />)
    expect(crumbsText()).toBe("/First")
    fireEvent.click(screen.getByText("rename"))
    expect(crumbsText()).toBe("/Second")
    fireEvent.click(screen.getByText("leave"))
    expect(crumbsText()).toBeNull()
  })
})
