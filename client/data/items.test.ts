import { beforeEach, describe, expect, it, vi } from "vitest"
import { failure, fake, ok, resetFake, type Answer } from "../testing/fakeBackend"

vi.mock("./backend", async () => ({ backend: (await import("../testing/fakeBackend")).fake.backend }))

const { createInContainer, createItem, getItem, isItemId, itemCreators, listMyUpdatedAt, myLevels, updateItem } =
  await import("./items")
const { readProjectDatesMany } = await import("./tables")

const ID = "0b4cbb4e-7a48-4f4b-9d55-1c1a1f1a2b3c"
const NOTE = { id: ID, type: "note", title: "n", body: null, version: 1, created_at: "2026-01-01T00:00:00Z" }

beforeEach(resetFake)

// The next answer of a procedure call, once or from now on.
const answerOnce = (a: Answer) => fake.backend.rpc.mockResolvedValueOnce(a)
const answerAlways = (a: Answer) => fake.onRpc(() => a)

describe("item ids", () => {
  it.each<[string, boolean]>([
    [ID, true],
    [ID.toUpperCase(), true],
    ["abc", false],
    ["", false],
    [`${ID}x`, false],
    ["0b4cbb4e7a484f4b9d551c1a1f1a2b3c", false],
  ])("%s → %s", (id, valid) => {
    expect(isItemId(id)).toBe(valid)
  })
})

describe("reading one item", () => {
  it.each<[string, string, Parameters<typeof fake.onRpc>[0], unknown, string[]]>([
    ["a stored item", ID, () => ok([NOTE]), NOTE, ["get_item"]],
    ["no row: not found", ID, () => ok([]), null, ["get_item"]],
    ["an address that names no item is not asked for", "abc", () => ok([NOTE]), null, []],
    [
      "the database refusing the id counts as not found",
      ID,
      () => failure('invalid input syntax for type uuid: "x"', "22P02"),
      null,
      ["get_item"],
    ],
  ])("%s", async (_name, id, answer, item, calls) => {
    fake.onRpc(answer)
    await expect(getItem(id)).resolves.toEqual(item)
    expect(fake.names()).toEqual(calls)
  })

  it("any other failure still reaches the page", async () => {
    fake.onRpc(() => failure("permission denied", "42501"))
    await expect(getItem(ID)).rejects.toMatchObject({ code: "42501" })
  })
})

describe("single items", () => {
  it("returns the answer of callRpcValue as sent", async () => {
    answerAlways({ data: 7, error: null })
    await expect(updateItem("i", 6, "T", null)).resolves.toBe(7)
    expect(fake.backend.rpc).toHaveBeenCalledWith("update_item", {
      p_id: "i",
      p_expected_version: 6,
      p_title: "T",
      p_body: null,
    })
  })

  it("reads one record as its first row, or null", async () => {
    const item = { ...NOTE, title: null }
    for (const [data, out] of [
      [[item, { ...item, id: "j" }], item],
      [[], null],
      [null, null],
    ] as const) {
      answerOnce({ data, error: null })
      expect(await getItem(ID)).toEqual(out)
    }
  })

  it("sends the body of a new item only when given, then puts it in its container", async () => {
    answerAlways({ data: "new-id", error: null })
    await createItem("list", "L")
    await createItem("note", "N", "<p>x</p>")
    expect(await createInContainer("note_folder", "F", "parent")).toBe("new-id")
    expect(fake.backend.rpc.mock.calls).toEqual([
      ["create_item", { p_type: "list", p_title: "L" }],
      ["create_item", { p_type: "note", p_title: "N", p_body: "<p>x</p>" }],
      ["create_item", { p_type: "note_folder", p_title: "F" }],
      ["add_belongs_to", { p_item: "new-id", p_container: "parent" }],
    ])
  })
})

describe("reads keyed by id lists", () => {
  const reads = [
    { name: "my_levels", read: myLevels },
    { name: "item_creators", read: itemCreators },
    { name: "list_my_updated_at", read: listMyUpdatedAt },
    { name: "project dates", read: readProjectDatesMany },
  ]
  it.each(reads)("$name answers an empty map for no ids without a call", async ({ read }) => {
    await expect(read([])).resolves.toEqual({})
    expect(fake.backend.rpc).not.toHaveBeenCalled()
    expect(fake.state.tableCalls).toEqual([])
  })

  it("turns rows into maps keyed by item id", async () => {
    answerOnce({ data: [{ item_id: "a", level: "editor" }], error: null })
    expect(await myLevels(["a", "b"])).toEqual({ a: "editor" })
    answerOnce({ data: [{ item_id: "a", user_id: "u", name: "Ann", is_me: true }], error: null })
    expect(await itemCreators(["a"])).toEqual({ a: { userId: "u", name: "Ann", isMe: true } })
    answerOnce({
      data: [{ item_id: "a", updated_at: "t", version: 3, updated_by_name: "Bob" }],
      error: null,
    })
    expect(await listMyUpdatedAt(["a"])).toEqual({ a: { at: "t", version: 3, byName: "Bob" } })
    answerOnce({ data: null, error: null })
    expect(await myLevels(["a"])).toEqual({})
  })
})
