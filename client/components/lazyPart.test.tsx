import { render, screen } from "@testing-library/react"
import { Suspense } from "react"
import { describe, expect, it, vi } from "vitest"
import { lazyPart } from "./lazyPart"

const Part = ({ name }: { name: string }) => <p>hello {name}</p>

describe("lazyPart", () => {
  it("fetches once whether loaded ahead, drawn, or both", async () => {
    const factory = vi.fn(() => Promise.resolve({ default: Part }))
    const Lazy = lazyPart(factory)
    await Promise.all([Lazy.load(), Lazy.load()])
    render(
      <Suspense fallback="wait">
        <Lazy name="ada" />
      </Suspense>,
    )
    expect(await screen.findByText("hello ada")).toBeTruthy()
    expect(factory).toHaveBeenCalledTimes(1)
  })

  it("tries again when drawn after a fetch ahead failed", async () => {
    const factory = vi
      .fn<() => Promise<{ default: typeof Part }>>()
      .mockRejectedValueOnce(new Error("offline"))
      .mockResolvedValue({ default: Part })
    const Lazy = lazyPart(factory)
    await expect(Lazy.load()).rejects.toThrow("offline")
    render(
      <Suspense fallback="wait">
        <Lazy name="bo" />
      </Suspense>,
    )
    expect(await screen.findByText("hello bo")).toBeTruthy()
    expect(factory).toHaveBeenCalledTimes(2)
  })
})
