import { QueryClient, QueryClientProvider } from "@tanstack/react-query"
import { act, cleanup, configure, fireEvent, render, screen, waitFor, within } from "@testing-library/react"
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest"
import { ToastHost } from "../../components/ToastHost"
import { changeLanguage } from "../../i18n"
import { failure, fake, ok, resetFake, type Answer } from "../../testing/fakeBackend"

vi.mock("../../data/backend", async () => ({ backend: (await import("../../testing/fakeBackend")).fake.backend }))

import { SimpleTitleEditor, titleToSave } from "./SimpleTitleEditor"

configure({ asyncUtilTimeout: 10_000 })
vi.setConfig({ testTimeout: 60_000 })

function deferred<T>() {
  let resolve!: (v: T) => void
  const promise = new Promise<T>((ok) => (resolve = ok))
  return { promise, resolve }
}

const NO_MENU = { toggles: [], actions: [] }

function mount(title = "Recipes", version = 3) {
  const client = new QueryClient({ defaultOptions: { queries: { retry: false } } })
  const live: string[] = []
  const onTrash = vi.fn()
  render(
    <QueryClientProvider client={client}>
      <ToastHost>
        <SimpleTitleEditor
          id="f1"
          type="note_folder"
          version={version}
          title={title}
          menu={NO_MENU}
          onLiveTitle={(v) => live.push(v)}
          onTrash={onTrash}
        />
      </ToastHost>
    </QueryClientProvider>,
  )
  return { live, onTrash }
}

const card = () => within(screen.getByTestId("title-editor"))
const button = (name: string) => card().getByRole<HTMLButtonElement>("button", { name })
const field = () => card().getByRole<HTMLInputElement>("textbox", { name: "Title" })
const edit = () => fireEvent.click(button("Edit"))
const typeIn = (text: string) => fireEvent.change(field(), { target: { value: text } })
const saves = () => fake.callsOf("update_item")

beforeEach(() => {
  resetFake()
  changeLanguage("en")
})
afterEach(cleanup)

describe("titleToSave", () => {
  it.each([
    ["  Garden  ", "Garden"],
    ["", "(untitled)"],
    ["   ", "(untitled)"],
    ["a  b", "a  b"],
  ])("%j → %j", (text, want) => {
    expect(titleToSave(text, "(untitled)")).toBe(want)
  })
})

describe("SimpleTitleEditor", () => {
  it("hands every keystroke up and saves the trimmed text on leaving the field", async () => {
    let version = 3
    fake.onRpc((name) => (name === "update_item" ? ok(++version) : ok()))
    const { live } = mount()
    edit()
    typeIn("Recipes ")
    typeIn("Recipes 2 ")
    expect(live).toEqual(["Recipes ", "Recipes 2 "])
    fireEvent.blur(field())
    await waitFor(() =>
      expect(saves()).toEqual([{ p_id: "f1", p_expected_version: 3, p_title: "Recipes 2", p_body: null }]),
    )
    await waitFor(() => expect(card().getByTestId("item-title").textContent).toBe("Recipes 2"))
    expect(live.at(-1)).toBe("Recipes 2")
  })

  it("a blank title is saved as untitled; Enter leaves the field", async () => {
    fake.onRpc((name) => (name === "update_item" ? ok(4) : ok()))
    mount()
    edit()
    typeIn("   ")
    fireEvent.keyDown(field(), { key: "Enter" })
    await waitFor(() => expect(saves().map((b) => b.p_title)).toEqual(["(untitled)"]))
  })

  it("discard restores the saved title without saving; spaces around the same title send nothing", async () => {
    fake.onRpc(() => ok(4))
    const { live } = mount()
    expect(button("Discard changes").disabled).toBe(true)
    edit()
    expect(button("Edit").disabled).toBe(true)
    typeIn("Something else")
    expect(button("Discard changes").disabled).toBe(false)
    fireEvent.click(button("Discard changes"))
    expect(card().getByTestId("item-title").textContent).toBe("Recipes")
    expect(live.at(-1)).toBe("")

    edit()
    typeIn("  Recipes ")
    fireEvent.click(button("Done"))
    await act(async () => {})
    expect(card().getByTestId("item-title").textContent).toBe("Recipes")
    expect(saves()).toEqual([])
  })

  it("a second save waits for the first and carries the version it returned", async () => {
    const first = deferred<Answer>()
    let calls = 0
    fake.onRpc((name) => {
      if (name !== "update_item") return ok()
      calls += 1
      return calls === 1 ? first.promise : ok(11)
    })
    mount("A", 7)
    edit()
    typeIn("B")
    fireEvent.blur(field())
    await waitFor(() => expect(saves()).toHaveLength(1))
    edit()
    typeIn("C")
    fireEvent.blur(field())
    await act(async () => {})
    expect(saves()).toHaveLength(1)
    first.resolve(ok(10))
    await waitFor(() => expect(saves()).toHaveLength(2))
    expect(saves().map((b) => [b.p_title, b.p_expected_version])).toEqual([
      ["B", 7],
      ["C", 10],
    ])
    // the answer of the first save does not overwrite what was typed after it
    await waitFor(() => expect(card().getByTestId("item-title").textContent).toBe("C"))
  })

  it("a refused save keeps the typed text and says why", async () => {
    fake.onRpc((name) => (name === "update_item" ? failure("STALE_VERSION: expected 3, found 4") : ok()))
    mount()
    edit()
    typeIn("Renamed")
    fireEvent.blur(field())
    await screen.findByText("Couldn’t save: this item was changed somewhere else. Refresh the page and try again.")
    expect(card().getByTestId("item-title").textContent).toBe("Renamed")
    expect(button("Discard changes").disabled).toBe(false)
    expect(button("Done").disabled).toBe(false)
  })

  it("the trash entry of the menu opens the page's trash dialog", async () => {
    const { onTrash } = mount()
    fireEvent.click(button("More"))
    fireEvent.click(await screen.findByText("To trash"))
    expect(onTrash).toHaveBeenCalledTimes(1)
  })
})
