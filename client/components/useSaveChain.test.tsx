import { act, cleanup, render, screen } from "@testing-library/react"
import { afterEach, beforeAll, describe, expect, it, vi } from "vitest"
import type { VersionedWrite } from "../data/saveChain"
import { changeLanguage } from "../i18n"
import { ToastHost } from "./ToastHost"
import { saveFailureText, useSaveChain } from "./useSaveChain"

beforeAll(() => changeLanguage("en"))
afterEach(cleanup)

describe("saveFailureText", () => {
  const cases = [
    {
      e: { message: "STALE_VERSION" },
      text: "Couldn’t save: this item was changed somewhere else. Refresh the page and try again.",
    },
    {
      e: new Error("conflict: stale_version"),
      text: "Couldn’t save: this item was changed somewhere else. Refresh the page and try again.",
    },
    { e: { message: "network down" }, text: "Failed to save: network down" },
  ]
  it.each(cases)("$e.message", ({ e, text }) => {
    expect(saveFailureText(e)).toBe(text)
  })
})

describe("useSaveChain", () => {
  let save: (w: VersionedWrite) => Promise<number> = async () => 0
  function Editor({ version }: { version: number }) {
    save = useSaveChain(version)
    return null
  }

  it("shows a toast for a failed write and hands the error to the caller", async () => {
    render(
      <ToastHost>
        <Editor version={1} />
      </ToastHost>,
    )
    let caught: unknown
    await act(async () => {
      await save(async () => {
        throw { message: "permission denied" }
      }).catch((e) => {
        caught = e
      })
    })
    expect(caught).toEqual({ message: "permission denied" })
    expect(screen.getByRole("alert").textContent).toContain("Failed to save: permission denied")
  })

  it("follows the version the screen reads again", async () => {
    const { rerender } = render(<Editor version={1} />)
    const write = vi.fn(async (v: number) => v + 1)
    await act(async () => {
      await save(write)
    })
    rerender(<Editor version={7} />)
    await act(async () => {
      await save(write)
    })
    expect(write.mock.calls.map((c) => c[0])).toEqual([1, 7])
  })
})
