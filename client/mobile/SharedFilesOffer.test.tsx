import { act, cleanup, configure, fireEvent, screen, waitFor, within } from "@testing-library/react"
import { MemoryRouter, useNavigate } from "react-router"
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest"
import { changeLanguage } from "../i18n"
import { renderWithQueries } from "../testing/renderWithQueries"

const uploads: string[] = []
let failOn: string | null = null
vi.mock("../data/fileUpload", () => ({
  uploadFile: vi.fn((file: File, title: string | null) => {
    if (file.name === failOn) return Promise.reject(new Error("upload failed (500)"))
    uploads.push(`${file.name} as ${title}`)
    return Promise.resolve({ id: file.name, variantId: null, mime: file.type })
  }),
}))

import { setSharedFiles, takeSharedFiles } from "./sharedFiles"
import { SharedFilesOffer } from "./SharedFilesOffer"

configure({ asyncUtilTimeout: 5_000 })

let go: (to: string) => void = () => {}
function Navigator() {
  const navigate = useNavigate()
  go = (to) => void navigate(to)
  return null
}

function mount(at: string) {
  return renderWithQueries(
    <MemoryRouter initialEntries={[at]}>
      <Navigator />
      <SharedFilesOffer />
    </MemoryRouter>,
  )
}

const file = (name: string, type = "application/pdf") => new File(["%PDF"], name, { type })

beforeEach(() => {
  changeLanguage("en")
  uploads.length = 0
  failOn = null
  takeSharedFiles()
})
afterEach(cleanup)

describe("shared files offer", () => {
  it("waits for the files page, then offers every waiting file under its own name", async () => {
    setSharedFiles([file("a.pdf"), file("b.png", "image/png")])
    mount("/notes")
    expect(screen.queryByRole("dialog")).toBeNull()
    act(() => go("/files"))
    const dialog = await screen.findByRole("dialog")
    expect(within(dialog).getByText("New files (2)")).toBeTruthy()
    expect(
      within(dialog)
        .getAllByLabelText("Name")
        .map((f) => (f as HTMLInputElement).value),
    ).toEqual(["a.pdf", "b.png"])
    expect(takeSharedFiles()).toEqual([])
  })

  it("a share arriving while the dialog is open joins the list", async () => {
    mount("/files")
    act(() => setSharedFiles([file("a.pdf")]))
    const dialog = await screen.findByRole("dialog")
    expect(within(dialog).getByText("New file")).toBeTruthy()
    act(() => setSharedFiles([file("c.pdf")]))
    await waitFor(() => expect(within(dialog).getAllByLabelText("Name")).toHaveLength(2))
  })

  it("adds the files in order with the edited names; after a failure a retry adds only the rest", async () => {
    mount("/files")
    act(() => setSharedFiles([file("a.pdf"), file("b.pdf"), file("c.pdf")]))
    const dialog = await screen.findByRole("dialog")
    const names = within(dialog).getAllByLabelText("Name")
    fireEvent.change(names[0], { target: { value: "  First  " } })
    fireEvent.change(names[2], { target: { value: "   " } })
    failOn = "b.pdf"
    fireEvent.click(within(dialog).getByRole("button", { name: "Add" }))
    await waitFor(() => expect(within(dialog).getAllByLabelText("Name")).toHaveLength(2))
    expect(uploads).toEqual(["a.pdf as First"])

    failOn = null
    fireEvent.click(within(dialog).getByRole("button", { name: "Add" }))
    await waitFor(() => expect(screen.queryByRole("dialog")).toBeNull())
    expect(uploads).toEqual(["a.pdf as First", "b.pdf as b.pdf", "c.pdf as c.pdf"])
  })

  it("names oversized files and stops at 20", async () => {
    const big = file("movie.mp4", "video/mp4")
    Object.defineProperty(big, "size", { value: 60 * 1024 * 1024 })
    mount("/files")
    act(() => setSharedFiles([...Array.from({ length: 22 }, (_, i) => file(`f${i}.pdf`)), big]))
    const dialog = await screen.findByRole("dialog")
    expect(within(dialog).getAllByLabelText("Name")).toHaveLength(20)
    expect(within(dialog).getByText("At most 20 files at once — extras were skipped.")).toBeTruthy()
    expect(within(dialog).getByText("Too large (skipped): movie.mp4")).toBeTruthy()
  })
})
