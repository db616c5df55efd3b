import { beforeEach, describe, expect, it, vi } from "vitest"
import { answering, fake, resetFake } from "../../testing/fakeBackend"

vi.mock("../../data/backend", async () => ({ backend: (await import("../../testing/fakeBackend")).fake.backend }))
const { createListWithRows } = await import("./newList")

const entry = (id: string, text: string) => ({ id, text, done: false })

describe("createListWithRows", () => {
  let refuseSetList = false
  beforeEach(() => {
    resetFake()
    refuseSetList = false
    fake.onRpc(
      answering((name) => {
        if (name === "create_item") return `list-${fake.callsOf("create_item").length}`
        if (name === "set_list") {
          if (refuseSetList) throw { message: "INVALID_LIST: entry 1 needs a text", code: "22023" }
          return 2
        }
        return null
      }),
    )
  })

  it("stores the entries with text, trimmed, against the first version", async () => {
    const id = await createListWithRows("Groceries", [entry("a", " milk "), entry("b", "  "), entry("c", "eggs")], {
      id: null,
    })
    expect(fake.callsOf("create_item")).toEqual([{ p_type: "list", p_title: "Groceries" }])
    expect(fake.callsOf("set_list")).toEqual([
      { p_id: id, p_expected_version: 1, p_rows: [entry("a", "milk"), entry("c", "eggs")] },
    ])
  })

  it("makes no set_list call when no entry has text", async () => {
    await createListWithRows("Empty", [entry("a", " ")], { id: null })
    expect(fake.callsOf("set_list")).toEqual([])
  })

  it("a retry after refused entries stores them in the list already made, not a second one", async () => {
    const made = { id: null as string | null }
    refuseSetList = true
    await expect(createListWithRows("Trip", [entry("a", "tent")], made)).rejects.toMatchObject({
      message: expect.stringContaining("INVALID_LIST") as string,
    })
    refuseSetList = false
    const id = await createListWithRows("Trip", [entry("a", "tent")], made)
    expect(id).toBe(made.id)
    expect(fake.callsOf("create_item")).toHaveLength(1)
  })
})
