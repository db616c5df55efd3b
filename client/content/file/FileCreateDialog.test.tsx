import { act, cleanup, configure, fireEvent, screen, waitFor, within } from "@testing-library/react"
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest"
import { changeLanguage } from "../../i18n"
import { renderWithQueries } from "../../testing/renderWithQueries"

const uploads: string[] = []
let failOn: string | null = null
vi.mock("../../data/backend", () => ({ backend: {} }))
vi.mock("../../data/fileUpload", () => ({
  isCancelled: () => false,
  uploadFile: vi.fn((file: File, title: string | null) => {
    if (file.name === failOn) return Promise.reject(new Error("upload failed (500)"))
    uploads.push(`${file.name} as ${title}`)
    return Promise.resolve({ id: `id-${file.name}`, variantId: null, mime: file.type })
  }),
}))

import { setSharedFiles, takeSharedFiles } from "../../mobile/sharedFiles"
import FileCreateDialog from "./FileCreateDialog"

configure({ asyncUtilTimeout: 5_000 })

function mount(o: { takeShared?: boolean; pick?: (id: string, type: string) => void } = {}) {
  const onClose = vi.fn()
  const view = renderWithQueries(
    <FileCreateDialog
      open
      onClose={onClose}
      title="New file"
      type="file"
      create={() => Promise.resolve()}
      takeShared={o.takeShared ?? true}
      pick={o.pick}
    />,
  )
  return { ...view, onClose }
}

const file = (name: string, type = "application/pdf") => new File(["%PDF"], name, { type })
const names = (dialog: HTMLElement) =>
  within(dialog)
    .queryAllByLabelText("Name")
    .map((f) => (f as HTMLInputElement).value)

beforeEach(() => {
  changeLanguage("en")
  uploads.length = 0
  failOn = null
  takeSharedFiles()
})
afterEach(cleanup)

describe("new file dialog with files shared in", () => {
  it("takes the waiting files under their own names as it opens", async () => {
    setSharedFiles([file("a.pdf"), file("b.png", "image/png")])
    mount()
    const dialog = await screen.findByRole("dialog")
    expect(within(dialog).getByText("New files (2)")).toBeTruthy()
    expect(names(dialog)).toEqual(["a.pdf", "b.png"])
    expect(takeSharedFiles()).toEqual([])
  })

  it("leaves them waiting where it does not take shares (a picker, the home card)", async () => {
    setSharedFiles([file("a.pdf")])
    mount({ takeShared: false })
    const dialog = await screen.findByRole("dialog")
    expect(names(dialog)).toEqual([])
    expect(takeSharedFiles().map((f) => f.name)).toEqual(["a.pdf"])
  })

  it("a share arriving while the dialog is open joins the list", async () => {
    mount()
    const dialog = await screen.findByRole("dialog")
    act(() => setSharedFiles([file("a.pdf")]))
    await waitFor(() => expect(names(dialog)).toEqual(["a.pdf"]))
    expect(within(dialog).getByText("New file")).toBeTruthy()
    act(() => setSharedFiles([file("c.pdf")]))
    await waitFor(() => expect(names(dialog)).toEqual(["a.pdf", "c.pdf"]))
  })

  it("adds the files in order with the edited names; after a failure a retry adds only the rest", async () => {
    setSharedFiles([file("a.pdf"), file("b.pdf"), file("c.pdf")])
    const { onClose } = mount()
    const dialog = await screen.findByRole("dialog")
    const fields = within(dialog).getAllByLabelText("Name")
    fireEvent.change(fields[0], { target: { value: "  First  " } })
    fireEvent.change(fields[2], { target: { value: "   " } })
    failOn = "b.pdf"
    fireEvent.click(within(dialog).getByRole("button", { name: "Add" }))
    await waitFor(() => expect(names(dialog)).toHaveLength(2))
    expect(uploads).toEqual(["a.pdf as First"])

    failOn = null
    fireEvent.click(within(dialog).getByRole("button", { name: "Add" }))
    await waitFor(() => expect(onClose).toHaveBeenCalled())
    expect(uploads).toEqual(["a.pdf as First", "b.pdf as b.pdf", "c.pdf as c.pdf"])
  })

  it("names oversized files and stops at 20", async () => {
    const big = file("movie.mp4", "video/mp4")
    Object.defineProperty(big, "size", { value: 60 * 1024 * 1024 })
    setSharedFiles([...Array.from({ length: 22 }, (_, i) => file(`f${i}.pdf`)), big])
    mount()
    const dialog = await screen.findByRole("dialog")
    expect(names(dialog)).toHaveLength(20)
    expect(within(dialog).getByText("At most 20 files at once — extras were skipped.")).toBeTruthy()
    expect(within(dialog).getByText("Too large (skipped): movie.mp4")).toBeTruthy()
  })

  it("in a picker, hands every new file over once all are stored", async () => {
    const picked: string[] = []
    setSharedFiles([file("a.pdf"), file("b.pdf")])
    const pick = (id: string, type: string) => {
      picked.push(`${id}:${type} after ${uploads.length}`)
    }
    mount({ pick })
    const dialog = await screen.findByRole("dialog")
    fireEvent.click(within(dialog).getByRole("button", { name: "Add" }))
    await waitFor(() => expect(picked).toEqual(["id-a.pdf:file after 2", "id-b.pdf:file after 2"]))
  })
})
