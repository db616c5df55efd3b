import { beforeEach, describe, expect, it, vi } from "vitest"
import { fake, resetFake } from "../testing/fakeBackend"
import { callRpc, callRpcValue, rpcBody } from "./rpc"

vi.mock("./backend", async () => ({ backend: (await import("../testing/fakeBackend")).fake.backend }))

beforeEach(() => resetFake())

describe("remote procedure calls", () => {
  it("sends null for an always-sent parameter without value and leaves out optional ones", () => {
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
    fake.onRpc(() => ({ data: null, error: err }))
    await expect(callRpc("mark_item_seen", { p_item: "x" })).rejects.toBe(err)
    await expect(callRpcValue("get_item", { p_id: "x" })).rejects.toBe(err)
  })
})
