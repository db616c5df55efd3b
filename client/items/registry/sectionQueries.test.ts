import { QueryClient } from "@tanstack/react-query"
import { describe, expect, it, vi } from "vitest"
import { queryKey } from "../../data/queryKeys"
import { hostSectionQuery, invalidateSection, sectionQuery } from "."

const sent = vi.hoisted(() => [] as [string, unknown][])
vi.mock("../../data/backend", () => ({
  backend: {
    rpc: (name: string, params: unknown) => {
      sent.push([name, params])
      return Promise.resolve({ data: name === "list_tags" ? [{ id: "t1", name: "urgent" }] : [], error: null })
    },
  },
}))

describe("section reads", () => {
  // type, key without host, key with host "h", the procedure and its parameters with host "h"
  const cases: [string, unknown[], unknown[], string, Record<string, unknown>][] = [
    ["note", ["noteTree", true], ["noteTreeForHost", "h", true], "list_my_notes", { p_show_all: true, p_host: "h" }],
    [
      "project",
      ["projectsForest", "all", true],
      ["projectsHost", "h", true],
      "list_my_projects",
      { p_show_all: true, p_host: "h" },
    ],
    [
      "event",
      ["events", "all", true],
      ["eventsForHost", "h", true],
      "list_my_events",
      { p_show_all: true, p_host: "h" },
    ],
    ["tag", ["tags"], ["tags", "h"], "item_tags_of", { p_item: "h" }],
  ]
  it.each(cases)("%s: keys and the read with a host", async (type, own, host, rpc, params) => {
    expect(sectionQuery(type, true).queryKey).toEqual(own)
    const q = hostSectionQuery(type, "h", true)
    expect(q.queryKey).toEqual(host)
    sent.length = 0
    await q.queryFn!({} as never)
    expect(sent).toEqual([[rpc, params]])
  })

  it("tags are read with their name as the title", async () => {
    const rows = await sectionQuery("tag", false).queryFn!({} as never)
    expect(rows).toMatchObject([{ id: "t1", title: "urgent", item_type: "tag" }])
  })

  // type written to, the keys its writes make stale among the seeded ones
  const writes: [string, string[]][] = [
    ["note", ['["noteTree",false]', '["noteTreeForHost","h",true]', '["hostCounts","h"]']],
    ["contact", ['["contactTree",false]', '["items","contact",false]', '["hostCounts","h"]']],
    ["tag", ['["tags"]', '["tags","h"]', '["tagCounts"]', '["hostCounts","h"]']],
  ]
  it.each(writes)(
    "a write of %s drops its own reads and the host counts, nothing of the other sections",
    async (type, dropped) => {
      const client = new QueryClient()
      const seeded = [
        queryKey("noteTree", false),
        queryKey("noteTreeForHost", "h", true),
        queryKey("listTree", false),
        queryKey("contactTree", false),
        queryKey("items", "contact", false),
        queryKey("tags"),
        queryKey("tags", "h"),
        queryKey("tagCounts"),
        queryKey("hostCounts", "h"),
        queryKey("item", "i1"),
      ]
      for (const k of seeded) client.setQueryData(k, "x")
      await invalidateSection(client, type)
      const stale = client
        .getQueryCache()
        .getAll()
        .filter((q) => q.state.isInvalidated)
        .map((q) => JSON.stringify(q.queryKey))
      expect(stale.sort()).toEqual([...dropped].sort())
    },
  )
})
