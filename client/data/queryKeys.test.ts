import { QueryClient } from "@tanstack/react-query"
import { describe, expect, it } from "vitest"
import { invalidateEverything, invalidateKeys, keyPrefix, queryKey } from "./queryKeys"

describe("queryKey", () => {
  it("sorts id lists of order-free reads and keeps the caller's list untouched", () => {
    const ids = ["c", "a", "b"]
    expect(queryKey("updatedAt", ids)).toEqual(["updatedAt", ["a", "b", "c"]])
    expect(queryKey("hostRelations", "h", ids)).toEqual(["hostRelations", "h", ["a", "b", "c"]])
    expect(ids).toEqual(["c", "a", "b"])
    expect(keyPrefix("hostRelations", "h")).toEqual(["hostRelations", "h"])
  })
})

describe("invalidation by prefix", () => {
  function seeded() {
    const client = new QueryClient()
    const keys = [
      queryKey("noteTree", false),
      queryKey("noteTree", true),
      queryKey("noteTreeForHost", "h1", false),
      queryKey("noteTreeForHost", "h2", true),
      queryKey("item", "i1"),
      queryKey("item", "i10"),
      queryKey("prefs"),
    ]
    for (const k of keys) client.setQueryData(k, "x")
    const invalid = () =>
      client
        .getQueryCache()
        .getAll()
        .filter((q) => q.state.isInvalidated)
        .map((q) => JSON.stringify(q.queryKey))
        .sort()
    return { client, invalid }
  }

  const cases: { name: string; run: (c: QueryClient) => Promise<void>; dropped: unknown[][] }[] = [
    {
      name: "a name drops all its reads, not longer names that start alike",
      run: (c) => invalidateKeys(c, "noteTree"),
      dropped: [
        ["noteTree", false],
        ["noteTree", true],
      ],
    },
    {
      name: "a host drops that host's reads only",
      run: (c) => invalidateKeys(c, "noteTreeForHost", "h1"),
      dropped: [["noteTreeForHost", "h1", false]],
    },
    { name: "an item id matches whole ids", run: (c) => invalidateKeys(c, "item", "i1"), dropped: [["item", "i1"]] },
    {
      name: "everything",
      run: (c) => invalidateEverything(c),
      dropped: [
        ["item", "i1"],
        ["item", "i10"],
        ["noteTree", false],
        ["noteTree", true],
        ["noteTreeForHost", "h1", false],
        ["noteTreeForHost", "h2", true],
        ["prefs"],
      ],
    },
  ]
  it.each(cases)("$name", async ({ run, dropped }) => {
    const { client, invalid } = seeded()
    await run(client)
    expect(invalid()).toEqual(dropped.map((k) => JSON.stringify(k)).sort())
  })
})
