// Bad and hostile input gets a clear 4xx and the gateway keeps serving.
import { createHmac } from "node:crypto"
import { readFileSync } from "node:fs"
import { connect } from "node:net"
import path from "node:path"
import { afterEach, beforeAll, describe, expect, it } from "vitest"
import { approvedAccount, DATA_DIR, healthy, KEY, raw, secret, URL_BASE, type Account } from "./env"

let user: Account
let jwtSecret: string

function b64(s: string | Buffer): string {
  return Buffer.from(s).toString("base64url")
}

function signWith(key: string, claims: object, header: object = { alg: "HS256", typ: "JWT" }): string {
  const input = `${b64(JSON.stringify(header))}.${b64(JSON.stringify(claims))}`
  return `${input}.${createHmac("sha256", key).update(input).digest("base64url")}`
}

function userClaims(overrides: object = {}): object {
  const now = Math.floor(Date.now() / 1000)
  return { sub: user.userId, role: "authenticated", aud: "authenticated", exp: now + 600, iat: now, ...overrides }
}

const json = { apikey: KEY, "content-type": "application/json" }
const rpc = (name: string) => `/rest/v1/rpc/${name}`

beforeAll(async () => {
  user = await approvedAccount("hostile")
  jwtSecret = secret(JSON.parse(readFileSync(path.join(DATA_DIR, "secrets.json"), "utf8")).jwt_secret as string)
})

afterEach(async () => {
  expect(await healthy()).toBe(true)
})

describe("request bodies", () => {
  it.each([
    ["malformed JSON", '{"p_name": '],
    ["a JSON array", "[1,2,3]"],
    ["a bare string", '"text"'],
    ["deep nesting", '{"p_name":' + "[".repeat(100_000) + "]".repeat(100_000) + "}"],
    ["invalid UTF-8", Buffer.from([0x7b, 0x22, 0xff, 0xfe, 0x22, 0x3a, 0x31, 0x7d])],
  ])("refuses %s with 400", async (_label, body) => {
    const res = await raw(rpc("display_name_available"), { method: "POST", headers: json, body })
    expect(res.status).toBe(400)
    const err = await res.json()
    expect(typeof err.message).toBe("string")
  })

  it("refuses an oversized body with 413", async () => {
    const body = JSON.stringify({ p_name: "x".repeat(11 * 1024 * 1024) })
    const res = await raw(rpc("display_name_available"), { method: "POST", headers: json, body })
    expect(res.status).toBe(413)
  })

  it("refuses malformed auth bodies", async () => {
    for (const route of ["/auth/v1/signup", "/auth/v1/token?grant_type=password", "/auth/v1/recover"]) {
      const res = await raw(route, { method: "POST", headers: json, body: '{"email": ' })
      expect(res.status).toBe(400)
      expect((await res.json()).code).toBe("bad_json")
    }
  })
})

describe("keys and tokens", () => {
  it.each([
    ["no API key", {}, 401],
    ["a wrong API key", { apikey: "sb_publishable_wrong" }, 401],
    ["a user token as API key", null, 401],
  ])("refuses %s", async (_label, headers, status) => {
    const h = headers ?? { apikey: user.accessToken }
    const res = await raw("/rest/v1/items?select=id", { headers: h as Record<string, string> })
    expect(res.status).toBe(status)
    expect(typeof (await res.json()).message).toBe("string")
  })

  it("refuses forged, expired and unsigned tokens with 401 on REST and auth", async () => {
    const now = Math.floor(Date.now() / 1000)
    const cases: [string, string, string][] = [
      ["forged", signWith("not-the-secret-not-the-secret-123", userClaims()), "PGRST301"],
      ["expired", signWith(jwtSecret, userClaims({ exp: now - 10 })), "PGRST303"],
      ["alg none", `${b64(JSON.stringify({ alg: "none" }))}.${b64(JSON.stringify(userClaims()))}.`, "PGRST301"],
      ["superuser role", signWith(jwtSecret, userClaims({ role: "postgres" })), "PGRST301"],
      ["garbage", "not.a.jwt", "PGRST301"],
    ]
    for (const [label, token, code] of cases) {
      const res = await raw("/rest/v1/rpc/my_status", {
        method: "POST",
        headers: { ...json, authorization: `Bearer ${token}` },
        body: "{}",
      })
      expect(res.status, label).toBe(401)
      expect((await res.json()).code, label).toBe(code)
      const auth = await raw("/auth/v1/user", { headers: { apikey: KEY, authorization: `Bearer ${token}` } })
      expect(auth.status, label).toBeGreaterThanOrEqual(401)
      expect(auth.status, label).toBeLessThan(404)
    }
  })

  it("refuses a token it accepted before once it expires, and near copies of it at any time", async () => {
    const exp = Math.floor(Date.now() / 1000) + 2
    const token = secret(signWith(jwtSecret, userClaims({ exp })))
    const call = (t: string) =>
      raw("/rest/v1/rpc/my_status", { method: "POST", headers: { ...json, authorization: `Bearer ${t}` }, body: "{}" })
    const last = token.at(-1) === "A" ? "B" : "A"
    const nearCopies = [token.slice(0, -1) + last, token.slice(0, token.lastIndexOf(".") + 1), token + "A"]

    expect((await call(token)).status).toBe(200)
    expect((await call(token)).status).toBe(200)
    for (const copy of nearCopies) {
      const res = await call(copy)
      expect(res.status).toBe(401)
      expect((await res.json()).code).toBe("PGRST301")
    }
    while (Date.now() / 1000 < exp) await new Promise((r) => setTimeout(r, 100))
    const res = await call(token)
    expect(res.status).toBe(401)
    expect((await res.json()).code).toBe("PGRST303")
    const auth = await raw("/auth/v1/user", { headers: { apikey: KEY, authorization: `Bearer ${token}` } })
    expect(auth.status).toBeGreaterThanOrEqual(401)
    expect(auth.status).toBeLessThan(404)
  })

  it("still honours a well-signed token, so the refusals above are about the token", async () => {
    const token = secret(signWith(jwtSecret, userClaims()))
    const res = await raw("/rest/v1/rpc/my_status", {
      method: "POST",
      headers: { ...json, authorization: `Bearer ${token}` },
      body: "{}",
    })
    expect(res.status).toBe(200)
    expect((await res.json())[0].email).toBe(user.email)
  })
})

describe("hostile names in reads", () => {
  const auth = () => ({ apikey: KEY, authorization: `Bearer ${user.accessToken}` })
  it.each([
    ["select with SQL", "/rest/v1/items?select=id;drop table items"],
    ["select with a function call", "/rest/v1/items?select=id,pg_sleep(5)"],
    ["select with a cast", "/rest/v1/items?select=id::text"],
    ["select of a system column", "/rest/v1/items?select=xmin"],
    ["quoted identifier escape", "/rest/v1/items?select=" + encodeURIComponent('"id"" from pg_authid --"')],
    ["order with SQL", "/rest/v1/items?order=" + encodeURIComponent("id; drop table items")],
    ["order by a function", "/rest/v1/items?order=random()"],
    ["filter on an unknown column", "/rest/v1/items?" + encodeURIComponent("id)or(1=1") + "=eq.1"],
    ["unknown operator", "/rest/v1/items?id=fts.x"],
    ["or with SQL", "/rest/v1/items?or=" + encodeURIComponent("(id.eq.1,true)or(1=1)")],
    ["negative limit", "/rest/v1/items?limit=-1"],
    ["embedding", "/rest/v1/items?select=id,relations(*)"],
    ["broken escape", "/rest/v1/items?select=%zz"],
    ["a system catalogue", "/rest/v1/pg_authid?select=*"],
    ["a schema-qualified table", "/rest/v1/auth.users?select=*"],
    ["a traversal", "/rest/v1/..%2Fauth%2Fv1%2Fuser"],
    ["another schema", "/rest/v1/items?select=id"],
  ])("refuses %s with a 4xx", async (label, url) => {
    const headers: Record<string, string> = auth()
    if (label === "another schema") headers["accept-profile"] = "auth"
    const res = await raw(url, { headers })
    expect(res.status).toBeGreaterThanOrEqual(400)
    expect(res.status).toBeLessThan(500)
  })

  it("treats filter values as values, never as SQL", async () => {
    const res = await raw(`/rest/v1/items?select=id&title=eq.${encodeURIComponent("x' or '1'='1")}`, {
      headers: auth(),
    })
    expect(res.status).toBe(200)
    expect(await res.json()).toEqual([])
    const list = await raw(`/rest/v1/items?select=id&id=in.(${encodeURIComponent('"a\\",b"')})`, { headers: auth() })
    expect(list.status).toBe(400) // not a uuid: the database says so, nothing more
  })
})

describe("the wire", () => {
  function rawSocket(payload: string): Promise<string> {
    return new Promise((resolve, reject) => {
      const u = new URL(URL_BASE)
      const s = connect(Number(u.port), u.hostname, () => s.write(payload))
      let out = ""
      s.on("data", (d) => (out += d.toString()))
      s.on("end", () => resolve(out))
      s.on("error", reject)
      setTimeout(() => {
        s.destroy()
        resolve(out)
      }, 5000)
    })
  }

  it("answers garbage with 400 and closes", async () => {
    const out = await rawSocket("GARBAGE \x00\x01 NONSENSE\r\n\r\n")
    expect(out.startsWith("HTTP/1.1 400")).toBe(true)
  })

  it("answers oversized headers with 431", async () => {
    const out = await rawSocket(`GET /auth/v1/health HTTP/1.1\r\nHost: x\r\nX-Big: ${"a".repeat(100_000)}\r\n\r\n`)
    expect(out.startsWith("HTTP/1.1 431")).toBe(true)
  })

  it("keeps serving while a slow client holds a connection open", async () => {
    const u = new URL(URL_BASE)
    const slow = connect(Number(u.port), u.hostname, () =>
      slow.write("POST /rest/v1/rpc/my_status HTTP/1.1\r\nHost: x\r\n"),
    )
    await new Promise((r) => setTimeout(r, 200))
    expect(await healthy()).toBe(true)
    slow.destroy()
  })

  it("answers CORS preflights for allowed origins only", async () => {
    const allowed = await raw("/rest/v1/rpc/my_status", {
      method: "OPTIONS",
      headers: {
        origin: "http://localhost:5173",
        "access-control-request-method": "POST",
        "access-control-request-headers": "apikey,authorization,content-type,x-client-info",
      },
    })
    expect(allowed.status).toBe(204)
    expect(allowed.headers.get("access-control-allow-origin")).toBe("http://localhost:5173")
    expect(allowed.headers.get("access-control-allow-headers")).toContain("x-client-info")
    const denied = await raw("/rest/v1/rpc/my_status", {
      method: "OPTIONS",
      headers: { origin: "https://evil.example", "access-control-request-method": "POST" },
    })
    expect(denied.headers.get("access-control-allow-origin")).toBeNull()
    const simple = await raw("/auth/v1/health", { headers: { origin: "kelvoria://app" } })
    expect(simple.headers.get("access-control-allow-origin")).toBe("kelvoria://app")
  })

  it("answers unknown routes with 404", async () => {
    for (const p of ["/", "/nothing", "/auth/v1/nothing", "/rest/v2/items"]) {
      const res = await raw(p, { headers: { apikey: KEY } })
      expect(res.status, p).toBe(404)
    }
  })
})
