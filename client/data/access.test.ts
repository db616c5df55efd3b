import { beforeAll, beforeEach, describe, expect, it, vi } from "vitest"
import { changeLanguage } from "../i18n"

// Only the network boundary is faked: the backend client object.
const fake = vi.hoisted(() => {
  interface Call {
    table: string
    ops: [string, unknown[]][]
  }
  const state = {
    rpc: vi.fn(async (_name: string, _body: unknown): Promise<{ data: unknown; error: unknown }> => ({ data: null, error: null })),
    tableAnswer: { data: [] as unknown, error: null as unknown },
    calls: [] as Call[],
  }
  function from(table: string) {
    const call: Call = { table, ops: [] }
    state.calls.push(call)
    const builder: Record<string, unknown> = {}
    for (const op of ["select", "filter", "or", "eq", "in", "order", "maybeSingle"]) {
      builder[op] = (...args: unknown[]) => {
        call.ops.push([op, args])
        return builder
      }
    }
    builder.then = (ok: (v: unknown) => unknown, bad: (e: unknown) => unknown) =>
      Promise.resolve(state.tableAnswer).then(ok, bad)
    return builder
  }
  return { state, backend: { rpc: (n: string, b: unknown) => state.rpc(n, b), from } }
})
vi.mock("./backend", () => ({ backend: fake.backend }))

import { createInContainer, createItem, getItem, itemCreators, listMyUpdatedAt, myLevels, updateItem } from "./items"
import { callRpc, callRpcValue, rpcBody } from "./rpc"
import { clearedFields, CLEARABLE_FIELDS } from "./saveChain"
import { pgList, readItemTypes, readProjectDatesMany, readRelationsTouching, readTaskDetails } from "./tables"

beforeAll(() => changeLanguage("en"))
beforeEach(() => {
  fake.state.rpc.mockReset()
  fake.state.rpc.mockResolvedValue({ data: null, error: null })
  fake.state.calls.length = 0
  fake.state.tableAnswer = { data: [], error: null }
})

describe("clearedFields", () => {
  const cases: { name: string; patch: Record<string, unknown>; clearable: readonly string[]; out: string[] }[] = [
    { name: "null clearable fields are cleared", patch: { priority: null, due_at: null, status: "done" }, clearable: CLEARABLE_FIELDS.update_task_details, out: ["priority", "due_at"] },
    { name: "absent and undefined fields are left alone", patch: { start_at: undefined }, clearable: CLEARABLE_FIELDS.update_task_details, out: [] },
    { name: "empty text is a value, not a clear", patch: { company: "", position: null }, clearable: CLEARABLE_FIELDS.update_contact, out: ["position"] },
    { name: "null fields that cannot be cleared are not named", patch: { title: null, rrule: null }, clearable: CLEARABLE_FIELDS.update_event, out: ["rrule"] },
    { name: "instance fields", patch: { title: null, starts_at: null, ends_at: "2024-01-01" }, clearable: CLEARABLE_FIELDS.set_event_instance, out: ["starts_at", "title"] },
  ]
  it.each(cases)("$name", ({ patch, clearable, out }) => {
    expect(clearedFields(patch, clearable)).toEqual(out)
  })
})

describe("remote procedure calls", () => {
  it("sends null for an always-sent parameter without value and leaves out optional ones", async () => {
    expect(rpcBody("update_item", { p_id: "i", p_expected_version: 2, p_title: "T", p_body: undefined })).toEqual({
      p_id: "i",
      p_expected_version: 2,
      p_title: "T",
      p_body: null,
    })
    expect(rpcBody("create_item", { p_type: "note", p_title: "T" })).toEqual({ p_type: "note", p_title: "T" })
    expect(rpcBody("list_my_notes", { p_show_all: false })).toEqual({ p_show_all: false })
    expect(rpcBody("nav_badges")).toEqual({})
  })

  it("throws the backend's error object unchanged", async () => {
    const err = { message: "STALE_VERSION", code: "P0001" }
    fake.state.rpc.mockResolvedValue({ data: null, error: err })
    await expect(callRpc("mark_item_seen", { p_item: "x" })).rejects.toBe(err)
    await expect(callRpcValue("get_item", { p_id: "x" })).rejects.toBe(err)
  })

  it("returns the answer of callRpcValue as sent", async () => {
    fake.state.rpc.mockResolvedValue({ data: 7, error: null })
    await expect(updateItem("i", 6, "T", null)).resolves.toBe(7)
    expect(fake.state.rpc).toHaveBeenCalledWith("update_item", { p_id: "i", p_expected_version: 6, p_title: "T", p_body: null })
  })

  it("reads one record as its first row, or null", async () => {
    const item = { id: "i", type: "note", title: null, body: null, version: 1, created_at: "x" }
    for (const [data, out] of [
      [[item, { ...item, id: "j" }], item],
      [[], null],
      [null, null],
    ] as const) {
      fake.state.rpc.mockResolvedValueOnce({ data, error: null })
      expect(await getItem("i")).toEqual(out)
    }
  })

  it("sends the body of a new item only when given, then puts it in its container", async () => {
    fake.state.rpc.mockResolvedValue({ data: "new-id", error: null })
    await createItem("list", "L")
    await createItem("note", "N", "<p>x</p>")
    expect(await createInContainer("note_folder", "F", "parent")).toBe("new-id")
    expect(fake.state.rpc.mock.calls).toEqual([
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
    expect(fake.state.rpc).not.toHaveBeenCalled()
    expect(fake.state.calls).toEqual([])
  })

  it("turns rows into maps keyed by item id", async () => {
    fake.state.rpc.mockResolvedValueOnce({ data: [{ item_id: "a", level: "editor" }], error: null })
    expect(await myLevels(["a", "b"])).toEqual({ a: "editor" })
    fake.state.rpc.mockResolvedValueOnce({ data: [{ item_id: "a", user_id: "u", name: "Ann", is_me: true }], error: null })
    expect(await itemCreators(["a"])).toEqual({ a: { userId: "u", name: "Ann", isMe: true } })
    fake.state.rpc.mockResolvedValueOnce({
      data: [{ item_id: "a", updated_at: "t", version: 3, updated_by_name: "Bob" }],
      error: null,
    })
    expect(await listMyUpdatedAt(["a"])).toEqual({ a: { at: "t", version: 3, byName: "Bob" } })
    fake.state.rpc.mockResolvedValueOnce({ data: null, error: null })
    expect(await myLevels(["a"])).toEqual({})
  })
})

describe("table reads", () => {
  it("quotes every id of an in-list so none can end the list or add a filter", () => {
    expect(pgList(["a", 'x"),id.neq.(', "b\\"])).toBe('("a","x\\"),id.neq.(","b\\\\")')
  })

  it("reads relations touching the ids in one or-filter", async () => {
    await readRelationsTouching(["a", "b"])
    expect(fake.state.calls).toEqual([
      {
        table: "relations",
        ops: [
          ["select", ["from_id,to_id"]],
          ["or", ['from_id.in.("a","b"),to_id.in.("a","b")']],
        ],
      },
    ])
  })

  it("passes errors through and answers null for a missing details row", async () => {
    fake.state.tableAnswer = { data: null, error: null }
    await expect(readTaskDetails("t")).resolves.toBeNull()
    expect(fake.state.calls[0].ops.at(-1)?.[0]).toBe("maybeSingle")
    const err = { message: "JSON object requested, multiple (or no) rows returned" }
    fake.state.tableAnswer = { data: null, error: err }
    await expect(readTaskDetails("t")).rejects.toBe(err)
    await expect(readItemTypes(["a"])).rejects.toBe(err)
  })
})
