// Remote procedure calls: named arguments, null versus omitted arguments,
// result shapes, and errors in the shape the client library reads.
import { execFileSync } from "node:child_process"
import path from "node:path"
import { beforeAll, describe, expect, it } from "vitest"
import { approvedAccount, client, DATA_DIR, KEY, newAccount, raw, type Account } from "./env"

let user: Account

beforeAll(async () => {
  user = await approvedAccount("rpc")
})

describe("result shapes", () => {
  it("returns the rows of a set-returning function as an array of objects", async () => {
    const fresh = await newAccount("status")
    const { data, error } = await fresh.client.rpc("my_status")
    expect(error).toBeNull()
    expect(data).toEqual([{ approved: false, is_admin: false, display_name: fresh.name, email: fresh.email }])
  })

  it("returns a scalar as the bare value and void as null", async () => {
    const id = await user.client.rpc("create_item", { p_type: "note", p_title: "Scalar" })
    expect(id.error).toBeNull()
    expect(typeof id.data).toBe("string")
    const pref = await user.client.rpc("set_pref", { p_key: "ui.test", p_value: { a: 1 } })
    expect(pref.error).toBeNull()
    expect(pref.data).toBeNull()
  })

  it("serves anonymous callers where the function allows them", async () => {
    const anon = client()
    const taken = await anon.rpc("display_name_available", { p_name: user.name })
    expect(taken).toMatchObject({ data: false, error: null })
    const free = await anon.rpc("display_name_available", { p_name: "Nobody has this name 42" })
    expect(free.data).toBe(true)
    const lower = await anon.rpc("display_name_available", { p_name: user.name.toUpperCase() })
    expect(lower.data).toBe(false)
  })

  it("reads a single row as an object when asked", async () => {
    const { data, error } = await user.client.rpc("my_status").single()
    expect(error).toBeNull()
    expect(data).toMatchObject({ approved: true, email: user.email })
  })
})

describe("null and omitted arguments", () => {
  it("passes null as SQL null and leaves omitted arguments to their defaults", async () => {
    const withBody = await user.client.rpc("create_item", { p_type: "note", p_title: "With body", p_body: "<p>x</p>" })
    const omitted = await user.client.rpc("create_item", { p_type: "note", p_title: "No body" })
    const nulled = await user.client.rpc("create_item", { p_type: "note", p_title: "Null body", p_body: null })
    for (const r of [withBody, omitted, nulled]) expect(r.error).toBeNull()
    const body = async (id: string) =>
      ((await user.client.rpc("get_item", { p_id: id })).data as { body: string | null }[])[0].body
    expect(await body(withBody.data)).toBe("<p>x</p>")
    expect(await body(omitted.data)).toBeNull()
    expect(await body(nulled.data)).toBeNull()
  })

  it("stores a null preference value and reads it back through the table", async () => {
    expect((await user.client.rpc("set_pref", { p_key: "ui.nullable", p_value: null })).error).toBeNull()
    const { data } = await user.client.from("user_prefs").select("key,value").eq("key", "ui.nullable")
    expect(data).toEqual([{ key: "ui.nullable", value: null }])
  })

  it("passes arrays to array parameters", async () => {
    const a = (await user.client.rpc("create_item", { p_type: "note", p_title: "A" })).data as string
    const b = (await user.client.rpc("create_item", { p_type: "note", p_title: "B" })).data as string
    const { data, error } = await user.client.rpc("my_levels", { p_ids: [a, b] })
    expect(error).toBeNull()
    expect(new Set((data as { item_id: string; level: string }[]).map((r) => `${r.item_id}:${r.level}`))).toEqual(
      new Set([`${a}:owner`, `${b}:owner`]),
    )
  })
})

describe("errors", () => {
  it("carries STALE_VERSION to error.message with status 400", async () => {
    const id = (await user.client.rpc("create_item", { p_type: "note", p_title: "Versioned" })).data as string
    const ok = await user.client.rpc("update_item", { p_id: id, p_expected_version: 1, p_title: "v2", p_body: null })
    expect(ok).toMatchObject({ error: null, data: 2 })
    const stale = await user.client.rpc("update_item", { p_id: id, p_expected_version: 1, p_title: "v3", p_body: null })
    expect(stale.data).toBeNull()
    expect(stale.status).toBe(400)
    expect(stale.error?.message).toContain("STALE_VERSION")
    expect(stale.error?.code).toBe("P0001")
  })

  it("answers 404 with the message when an item is missing or belongs to someone else", async () => {
    const other = await approvedAccount("rpc-other")
    const hidden = (await other.client.rpc("create_item", { p_type: "note", p_title: "Not yours" })).data as string
    for (const id of ["00000000-0000-0000-0000-000000000000", hidden]) {
      const r = await user.client.rpc("update_item", { p_id: id, p_expected_version: null, p_title: "x", p_body: null })
      expect(r.data).toBeNull()
      expect(r.status).toBe(404)
      expect(r.error?.code).toBe("P0002")
      expect(r.error?.message).toMatch(/^NOT_FOUND/)
    }
  })

  it.each([
    ["an unknown function", "no_such_function", {}, 404, "PGRST202"],
    ["an unknown argument", "get_item", { p_id: "00000000-0000-0000-0000-000000000000", p_extra: 1 }, 404, "PGRST202"],
    ["a missing required argument", "update_item", { p_id: "00000000-0000-0000-0000-000000000000" }, 404, "PGRST202"],
    ["a value of the wrong type", "get_item", { p_id: "not-a-uuid" }, 400, "22P02"],
    [
      "an object for an integer",
      "update_item",
      { p_id: "00000000-0000-0000-0000-000000000000", p_expected_version: { x: 1 }, p_title: null, p_body: null },
      400,
      "22P02",
    ],
  ])("answers %s in the REST error shape", async (_label, fn, args, status, code) => {
    const r = await user.client.rpc(fn, args)
    expect(r.status).toBe(status)
    expect(r.error?.code).toBe(code)
    expect(r.error?.message).toBeTruthy()
  })

  it("refuses item procedures to accounts that are not approved, and to anonymous callers", async () => {
    const pending = await newAccount("pending")
    const r = await pending.client.rpc("create_item", { p_type: "note", p_title: "nope" })
    expect(r.status).toBe(403)
    expect(r.error?.message).toMatch(/NOT_APPROVED/)
    const anon = await client().rpc("create_item", { p_type: "note", p_title: "nope" })
    expect(anon.status).toBe(401)
  })

  it("keeps the administrator-only procedure away from the API roles", async () => {
    const r = await user.client.rpc("grant_admin", { p_email: user.email })
    expect([401, 403]).toContain(r.status)
    const status = (await user.client.rpc("my_status").single()).data as { is_admin: boolean }
    expect(status.is_admin).toBe(false)
  })

  it("calls read-only functions with GET and query arguments", async () => {
    const res = await raw(`/rest/v1/rpc/display_name_available?p_name=${encodeURIComponent("Free name for GET 1")}`, {
      headers: { apikey: KEY },
    })
    expect(res.status).toBe(200)
    expect(await res.json()).toBe(true)
    const volatile = await raw("/rest/v1/rpc/set_pref?p_key=a&p_value=1", {
      headers: { apikey: KEY, authorization: `Bearer ${user.accessToken}` },
    })
    expect(volatile.status).toBe(405)
  })
})

describe("functions replaced while the gateway runs", () => {
  // Straight to the cluster, as a migration would.
  const psql = "/usr/lib/postgresql/15/bin/psql"
  const args = ["-X", "-q", "-v", "ON_ERROR_STOP=1", "-U", "postgres", "-d", "postgres"]
  const sql = (text: string) =>
    execFileSync(psql, [...args, "-h", path.join(DATA_DIR, "pg"), "-c", text], { stdio: ["ignore", "ignore", "pipe"] })
  const define = (columns: string, row: string) =>
    sql(`drop function if exists public.conformance_shape();
         create function public.conformance_shape() returns table(${columns}) language sql stable as $$ select ${row} $$;
         grant execute on function public.conformance_shape() to authenticated;`)

  it("answers with the new result shape after a function is dropped and created again", async () => {
    define("a int, b text", "1, 'two'")
    try {
      // A new function is found once the catalogue is read again, at most once a second.
      for (let tries = 0; tries < 30; tries++) {
        const first = await user.client.rpc("conformance_shape")
        if (first.error?.code !== "PGRST202") break
        await new Promise((r) => setTimeout(r, 100))
      }
      // Several calls, so the connections serving them have kept the call prepared.
      for (let i = 0; i < 4; i++) {
        const before = await user.client.rpc("conformance_shape")
        expect(before).toMatchObject({ data: [{ a: 1, b: "two" }], error: null })
      }
      define("a int, b text, c int", "1, 'two', 3")
      for (let i = 0; i < 4; i++) {
        const after = await user.client.rpc("conformance_shape")
        expect(after).toMatchObject({ data: [{ a: 1, b: "two", c: 3 }], error: null })
      }
    } finally {
      sql("drop function if exists public.conformance_shape()")
    }
  })

  it("keeps answering after SQL drops the session's prepared statements", async () => {
    sql(`create or replace function public.conformance_forget() returns void language plpgsql as $$
           begin execute 'deallocate all'; end $$;
         grant execute on function public.conformance_forget() to authenticated;`)
    try {
      for (let tries = 0; tries < 30; tries++) {
        const first = await user.client.rpc("conformance_forget")
        if (first.error?.code !== "PGRST202") break
        await new Promise((r) => setTimeout(r, 100))
      }
      for (let i = 0; i < 4; i++) {
        expect(await user.client.rpc("conformance_forget")).toMatchObject({ error: null })
        expect(await user.client.rpc("my_status")).toMatchObject({ data: [{ email: user.email }], error: null })
      }
    } finally {
      sql("drop function if exists public.conformance_forget()")
    }
  })
})
