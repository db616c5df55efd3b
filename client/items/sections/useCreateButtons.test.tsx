import { QueryClient, QueryClientProvider } from "@tanstack/react-query"
import { cleanup, configure, fireEvent, render, screen, waitFor } from "@testing-library/react"
import { lazy } from "react"
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest"
import { changeLanguage } from "../../i18n"
import { answering, fake, resetFake } from "../../testing/fakeBackend"

vi.mock("../../data/backend", async () => ({ backend: (await import("../../testing/fakeBackend")).fake.backend }))

import type { CreateDialogProps, SectionDescriptor } from "../registry"
import { useCreateButtons } from "./useCreateButtons"

// The first dialog loads lazily, which takes long on a busy machine.
configure({ asyncUtilTimeout: 10_000 })
vi.setConfig({ testTimeout: 60_000 })

beforeEach(() => {
  resetFake()
  changeLanguage("en")
})
afterEach(cleanup)

const StubCreate = lazy(async () => ({
  default: ({ create }: CreateDialogProps) => <button onClick={() => void create("Groceries")}>send</button>,
}))

const NOTE = {
  code: "note",
  section: { folderType: "note_folder", topLevelFolders: true, createKey: "common.add", newFolderKey: "common.edit" },
  CreateDialog: StubCreate,
} as unknown as SectionDescriptor

const SECTION_READ = ["noteTree", true]
const UNRELATED = ["chats"]

function Card({ pick }: { pick?: (id: string, type: string) => void }) {
  const { buttons, dialogs } = useCreateButtons({ type: NOTE, host: undefined, plainCard: true, pick })
  return (
    <>
      {buttons.map((b) => (
        <button key={b.key} onClick={b.onClick}>
          {b.key}
        </button>
      ))}
      {dialogs}
    </>
  )
}

describe("useCreateButtons", () => {
  it.each([
    { name: "an item", button: "create", rpcType: "note", picking: false, stale: [SECTION_READ] },
    { name: "a folder", button: "folder", rpcType: "note_folder", picking: false, stale: [SECTION_READ] },
    { name: "a picked folder", button: "folder", rpcType: "note_folder", picking: true, stale: [] },
  ])("creating $name sends it and reads the section again unless a pick takes it", async (c) => {
    fake.onRpc(answering(() => "n1"))
    const client = new QueryClient()
    for (const key of [SECTION_READ, UNRELATED]) client.setQueryData(key, 1)
    const pick = vi.fn()
    render(
      <QueryClientProvider client={client}>
        <Card pick={c.picking ? pick : undefined} />
      </QueryClientProvider>,
    )
    fireEvent.click(screen.getByRole("button", { name: c.button }))
    if (c.button === "create") fireEvent.click(await screen.findByRole("button", { name: "send" }))
    else {
      fireEvent.change(await screen.findByRole("textbox", { name: "Name" }), { target: { value: "Groceries" } })
      fireEvent.click(screen.getByRole("button", { name: "Add" }))
    }
    await waitFor(() => expect(fake.callsOf("create_item")).toHaveLength(1))
    expect(fake.callsOf("create_item")[0]).toMatchObject({ p_type: c.rpcType, p_title: "Groceries" })
    if (c.picking) await waitFor(() => expect(pick).toHaveBeenCalledWith("n1", "note_folder"))
    else await waitFor(() => expect(client.getQueryState(SECTION_READ)?.isInvalidated).toBe(true))
    const stale = [SECTION_READ, UNRELATED].filter((k) => client.getQueryState(k)?.isInvalidated)
    expect(stale).toEqual(c.stale)
  })
})
