import { beforeEach, describe, expect, it, vi } from "vitest"
import { failure, fake, ok, resetFake } from "../testing/fakeBackend"

vi.mock("./backend", async () => ({ backend: (await import("../testing/fakeBackend")).fake.backend }))

const { getItem, isItemId } = await import("./items")

const ID = "0b4cbb4e-7a48-4f4b-9d55-1c1a1f1a2b3c"
const NOTE = { id: ID, type: "note", title: "n", body: null, version: 1, created_at: "2026-01-01T00:00:00Z" }

beforeEach(resetFake)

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
