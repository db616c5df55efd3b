import { describe, expect, it } from "vitest"
import { PENDING_PROCEDURES } from "./pendingProcedures"
import { isRpcName } from "./rpcCatalogue"
import { GENERATED_PROCEDURES } from "./rpcCatalogue.generated"

describe("procedure catalogue", () => {
  it("lists no procedure both as present in the database and as pending", () => {
    const both = Object.keys(PENDING_PROCEDURES).filter((name) => name in GENERATED_PROCEDURES)
    expect(both).toEqual([])
  })

  it.each([
    ["get_item", true],
    ["share_apply", true],
    // operator-only: signed-in users may not execute it
    ["grant_admin", false],
    ["toString", false],
  ])("knows %s: %s", (name, known) => {
    expect(isRpcName(name)).toBe(known)
  })
})
