import { cleanup, fireEvent, render } from "@testing-library/react"
import { afterEach, beforeAll, describe, expect, it, vi } from "vitest"
import type { TreeNode } from "../../data/trees"
import { changeLanguage } from "../../i18n"
import { ItemRow, type RowProps } from "./ItemRow"

vi.mock("../../data/backend", async () => ({ backend: (await import("../../testing/fakeBackend")).fake.backend }))
// The dots read the activity sets; rows here show none.
vi.mock("./ChangeMarkers", () => ({ ChangeMarkers: () => null }))

beforeAll(() => changeLanguage("en"))
afterEach(cleanup)

const node = (id: string, type: string, children: TreeNode[] = []): TreeNode => ({
  id,
  title: id,
  type,
  created_at: "",
  my_level: "owner",
  is_orphan: true,
  rel_kind: null,
  rel_dir: null,
  children,
})

function mount(over: Partial<RowProps> = {}, folder = false) {
  const n = folder ? node("f1", "note_folder", [node("n2", "note")]) : node("n1", "note")
  const props: RowProps = {
    row: { node: n, depth: 1, path: `/${n.id}`, folder, hasChildren: folder, open: false },
    mode: "normal",
    excluded: false,
    dimmed: false,
    selectable: false,
    checked: false,
    showLevel: true,
    secondLine: null,
    links: undefined,
    linksOn: false,
    drag: false,
    onActivate: vi.fn(),
    onToggleOpen: vi.fn(),
    onCheck: vi.fn(),
    ...over,
  }
  render(<ItemRow {...props} />)
  const row = document.querySelector<HTMLElement>(`[data-row="${n.id}"]`)!
  return { props, row }
}

describe("ItemRow", () => {
  it.each([
    { name: "Enter activates", key: "Enter", folder: false, activate: 1, toggle: null },
    { name: "space activates", key: " ", folder: false, activate: 1, toggle: null },
    { name: "right arrow opens a folder", key: "ArrowRight", folder: true, activate: 0, toggle: true },
    { name: "left arrow closes a folder", key: "ArrowLeft", folder: true, activate: 0, toggle: false },
    {
      name: "arrows do nothing on a row without children",
      key: "ArrowRight",
      folder: false,
      activate: 0,
      toggle: null,
    },
    { name: "other keys do nothing", key: "a", folder: true, activate: 0, toggle: null },
  ])("$name", ({ key, folder, activate, toggle }) => {
    const { props, row } = mount({}, folder)
    fireEvent.keyDown(row, { key })
    expect(props.onActivate).toHaveBeenCalledTimes(activate)
    if (toggle === null) expect(props.onToggleOpen).not.toHaveBeenCalled()
    else expect(props.onToggleOpen).toHaveBeenCalledWith(`/${props.row.node.id}`, toggle)
  })

  it("keys pressed on a control inside the row stay with the control", () => {
    const { props } = mount({}, true)
    fireEvent.keyDown(document.querySelector("[data-row] button[aria-expanded]")!, { key: "Enter" })
    expect(props.onActivate).not.toHaveBeenCalled()
  })

  it("the expand arrow toggles the folder without activating the row", () => {
    const { props } = mount({}, true)
    fireEvent.click(document.querySelector('[data-row] button[aria-expanded="false"]')!)
    expect(props.onToggleOpen).toHaveBeenCalledWith("/f1", true)
    expect(props.onActivate).not.toHaveBeenCalled()
  })

  it("in select mode the check box checks without activating; rows that cannot be selected have none", () => {
    const { props } = mount({ mode: "select", selectable: true })
    fireEvent.click(document.querySelector('input[type="checkbox"]')!)
    expect(props.onCheck).toHaveBeenCalledWith("n1", "note")
    expect(props.onActivate).not.toHaveBeenCalled()
    cleanup()
    mount({ mode: "select", selectable: false })
    expect(document.querySelector('input[type="checkbox"]')).toBeNull()
  })

  it("a type's own row replaces icons and title, and the row keeps its badges and ends", () => {
    mount({
      renderRow: (n) => <span data-own-row>{n.id}</span>,
      tail: () => <span data-tail />,
      linksOn: true,
      links: { n1: { note: 1, task: 2 } },
    })
    expect(document.querySelector("[data-own-row]")?.textContent).toBe("n1")
    expect(document.querySelector("[data-title]")).toBeNull()
    expect(document.querySelector("[data-tail]")).not.toBeNull()
    expect(document.querySelector("[data-links]")).not.toBeNull()
  })
})
