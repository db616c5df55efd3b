// Plain table reads in each form the client uses: select lists, eq, in, or,
// order, limit, single and maybeSingle, counts; row-level security decides.
import { beforeAll, describe, expect, it } from "vitest"
import { approvedAccount, type Account } from "./env"

let owner: Account
let stranger: Account
const ids: Record<string, string> = {}

async function create(a: Account, type: string, title: string): Promise<string> {
  const { data, error } = await a.client.rpc("create_item", { p_type: type, p_title: title })
  if (error) throw error
  return data as string
}

beforeAll(async () => {
  owner = await approvedAccount("tables")
  stranger = await approvedAccount("stranger")
  ids.folder = await create(owner, "note_folder", "Folder")
  ids.alpha = await create(owner, "note", "Alpha")
  ids.beta = await create(owner, "note", "Beta")
  ids.gamma = await create(owner, "list", "Gamma")
  ids.foreign = await create(stranger, "note", "Not yours")
  for (const child of [ids.alpha, ids.beta]) {
    const { error } = await owner.client.rpc("add_belongs_to", { p_item: child, p_container: ids.folder })
    if (error) throw error
  }
})

describe("table reads", () => {
  it("selects the listed columns of rows whose id is in a list", async () => {
    const { data, error } = await owner.client.from("items").select("id,type").in("id", [ids.alpha, ids.gamma])
    expect(error).toBeNull()
    expect(data).toHaveLength(2)
    expect(Object.keys(data![0]).sort()).toEqual(["id", "type"])
    expect(new Set(data!.map((r) => r.type))).toEqual(new Set(["note", "list"]))
  })

  it("filters with eq and orders with limit", async () => {
    const all = [ids.folder, ids.alpha, ids.beta, ids.gamma]
    const desc = await owner.client.from("items").select("title").in("id", all).order("title", { ascending: false })
    expect(desc.data!.map((r) => r.title)).toEqual(["Gamma", "Folder", "Beta", "Alpha"])
    const two = await owner.client.from("items").select("title").in("id", all).order("title").limit(2)
    expect(two.data!.map((r) => r.title)).toEqual(["Alpha", "Beta"])
    const page = await owner.client.from("items").select("title").in("id", all).order("title").range(1, 2)
    expect(page.data!.map((r) => r.title)).toEqual(["Beta", "Folder"])
    const notes = await owner.client.from("items").select("id").in("id", all).eq("type", "note")
    expect(new Set(notes.data!.map((r) => r.id))).toEqual(new Set([ids.alpha, ids.beta]))
  })

  it("combines conditions with or, as the link counts do", async () => {
    const { data, error } = await owner.client
      .from("relations")
      .select("from_id,to_id")
      .or(`from_id.in.(${ids.alpha},${ids.gamma}),to_id.in.(${ids.alpha},${ids.gamma})`)
    expect(error).toBeNull()
    expect(data).toEqual([{ from_id: ids.alpha, to_id: ids.folder }])
    const both = await owner.client.from("relations").select("from_id").eq("to_id", ids.folder).eq("kind", "belongs_to")
    expect(new Set(both.data!.map((r) => r.from_id))).toEqual(new Set([ids.alpha, ids.beta]))
  })

  it("reads one row with single and maybeSingle", async () => {
    const one = await owner.client.from("items").select("id,title,type").eq("id", ids.beta).single()
    expect(one.error).toBeNull()
    expect(one.data).toEqual({ id: ids.beta, title: "Beta", type: "note" })

    const none = await owner.client.from("items").select("id").eq("id", ids.foreign).single()
    expect(none.status).toBe(406)
    expect(none.error?.code).toBe("PGRST116")

    const maybeNone = await owner.client.from("items").select("id").eq("id", ids.foreign).maybeSingle()
    expect(maybeNone).toMatchObject({ data: null, error: null })
    const maybeOne = await owner.client.from("items").select("title").eq("id", ids.alpha).maybeSingle()
    expect(maybeOne.data).toEqual({ title: "Alpha" })
    const maybeMany = await owner.client.from("items").select("id").in("id", [ids.alpha, ids.beta]).maybeSingle()
    expect(maybeMany.error?.code).toBe("PGRST116")
  })

  it("counts exactly when asked", async () => {
    const { count, data } = await owner.client
      .from("items")
      .select("id", { count: "exact" })
      .in("id", [ids.alpha, ids.beta, ids.gamma])
      .limit(1)
    expect(data).toHaveLength(1)
    expect(count).toBe(3)
  })

  it("renames columns with aliases and handles is-null and negation", async () => {
    const aliased = await owner.client.from("items").select("ident:id,title").eq("id", ids.alpha).single()
    expect(aliased.data).toEqual({ ident: ids.alpha, title: "Alpha" })
    const withBody = await owner.client.from("items").select("id").in("id", [ids.alpha, ids.beta]).is("body", null)
    expect(withBody.data).toHaveLength(2)
    const notAlpha = await owner.client.from("items").select("id").in("id", [ids.alpha, ids.beta]).neq("id", ids.alpha)
    expect(notAlpha.data).toEqual([{ id: ids.beta }])
  })

  it("never shows another user their rows", async () => {
    const { data } = await stranger.client.from("items").select("id").in("id", [ids.alpha, ids.beta, ids.foreign])
    expect(data).toEqual([{ id: ids.foreign }])
    const rel = await stranger.client.from("relations").select("from_id").eq("to_id", ids.folder)
    expect(rel.data).toEqual([])
  })

  it("answers unknown tables and columns with REST errors", async () => {
    const table = await owner.client.from("no_such_table").select("*")
    expect(table.status).toBe(404)
    expect(table.error?.code).toBe("PGRST205")
    const column = await owner.client.from("items").select("id,no_such_column")
    expect(column.status).toBe(400)
    expect(column.error?.code).toBe("42703")
  })

  it("does not let tables be written directly", async () => {
    const { error, status } = await owner.client.from("items").insert({ type: "note", title: "direct" })
    expect(error).not.toBeNull()
    expect(status).toBe(405)
  })
})
