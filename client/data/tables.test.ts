import { beforeEach, describe, expect, it, vi } from "vitest"
import { fake, resetFake } from "../testing/fakeBackend"
import { pgList, readItemTypes, readRelationsTouching, readTaskDetails } from "./tables"

vi.mock("./backend", async () => ({ backend: (await import("../testing/fakeBackend")).fake.backend }))

beforeEach(() => resetFake())

describe("table reads", () => {
  it("quotes every id of an in-list so none can end the list or add a filter", () => {
    expect(pgList(["a", 'x"),id.neq.(', "b\\"])).toBe('("a","x\\"),id.neq.(","b\\\\")')
  })

  it("reads relations touching the ids in one or-filter", async () => {
    await readRelationsTouching(["a", "b"])
    expect(fake.state.tableCalls).toEqual([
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
    expect(fake.state.tableCalls[0].ops.at(-1)?.[0]).toBe("maybeSingle")
    const err = { message: "JSON object requested, multiple (or no) rows returned" }
    fake.state.tableAnswer = { data: null, error: err }
    await expect(readTaskDetails("t")).rejects.toBe(err)
    await expect(readItemTypes(["a"])).rejects.toBe(err)
  })
})
