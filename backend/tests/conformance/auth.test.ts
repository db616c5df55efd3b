// The authentication cycle through the official client, unchanged.
import { describe, expect, it } from "vitest"
import {
  client,
  fragment,
  KEY,
  latestMail,
  newAccount,
  password,
  raw,
  secret,
  SITE_URL,
  uniqueEmail,
  uniqueName,
  URL_BASE,
} from "./env"

describe("sign-up and sign-in", () => {
  it("signs up with metadata and gets a confirmed session at once", async () => {
    const email = uniqueEmail("signup")
    const c = client()
    const pw = password()
    const name = uniqueName()
    const { data, error } = await c.auth.signUp({ email, password: pw, options: { data: { display_name: name } } })
    expect(error).toBeNull()
    secret(data.session?.access_token)
    secret(data.session?.refresh_token)
    expect(data.user?.email).toBe(email)
    expect(data.user?.user_metadata.display_name).toBe(name)
    expect(data.user?.email_confirmed_at).toBeTruthy()
    expect(data.session?.token_type).toBe("bearer")
    expect(data.session?.expires_in).toBeGreaterThan(60)
    const { data: got } = await c.auth.getUser()
    expect(got.user?.id).toBe(data.user?.id)
  })

  it("keeps e-mail addresses unique ignoring case", async () => {
    const a = await newAccount("dup")
    const { data, error } = await client().auth.signUp({ email: a.email.toUpperCase(), password: password() })
    expect(data.session).toBeNull()
    expect(error?.status).toBe(422)
    expect(error?.code).toBe("user_already_exists")
  })

  it.each([
    ["not an address", "plainaddress", "Long-enough-1", 400],
    ["short password", "ok", "abc", 422],
  ])("refuses sign-up with %s", async (_label, emailPart, pw, status) => {
    const email = emailPart === "ok" ? uniqueEmail("bad") : emailPart
    const { error } = await client().auth.signUp({ email, password: secret(pw) })
    expect(error?.status).toBe(status)
    expect(error?.message).toBeTruthy()
  })

  it("signs in with the password, refuses a wrong one the same way as an unknown account", async () => {
    const a = await newAccount("signin")
    const c = client()
    const ok = await c.auth.signInWithPassword({ email: a.email, password: a.password })
    expect(ok.error).toBeNull()
    secret(ok.data.session?.access_token)
    secret(ok.data.session?.refresh_token)
    expect(ok.data.user?.id).toBe(a.userId)

    const wrong = await client().auth.signInWithPassword({ email: a.email, password: secret("Wrong-password-1") })
    const unknown = await client().auth.signInWithPassword({ email: uniqueEmail("nobody"), password: a.password })
    for (const r of [wrong, unknown]) {
      expect(r.data.session).toBeNull()
      expect(r.error?.status).toBe(400)
      expect(r.error?.code).toBe("invalid_credentials")
      expect(r.error?.message).toBe("Invalid login credentials")
    }
  })
})

describe("refresh tokens", () => {
  it("rotates on refresh and refuses a used token, ending its session", async () => {
    const a = await newAccount("refresh")
    const first = (await a.client.auth.getSession()).data.session!
    const { data, error } = await a.client.auth.refreshSession()
    expect(error).toBeNull()
    const second = data.session!
    secret(second.access_token)
    secret(second.refresh_token)
    expect(second.refresh_token).not.toBe(first.refresh_token)
    expect(second.user.id).toBe(a.userId)

    const reuse = await raw("/auth/v1/token?grant_type=refresh_token", {
      method: "POST",
      headers: { apikey: KEY, "content-type": "application/json" },
      body: JSON.stringify({ refresh_token: first.refresh_token }),
    })
    expect(reuse.status).toBe(400)
    expect((await reuse.json()).code).toBe("refresh_token_already_used")

    // The session is over: the newest token of it no longer works either.
    const after = await a.client.auth.refreshSession()
    expect(after.error).not.toBeNull()
    expect(after.data.session).toBeNull()
  })

  it("refuses unknown and malformed refresh tokens", async () => {
    for (const token of ["x".repeat(43), "short", "'; drop table auth.users; --"]) {
      const res = await raw("/auth/v1/token?grant_type=refresh_token", {
        method: "POST",
        headers: { apikey: KEY, "content-type": "application/json" },
        body: JSON.stringify({ refresh_token: token }),
      })
      expect(res.status).toBe(400)
      expect((await res.json()).code).toBe("refresh_token_not_found")
    }
  })
})

describe("password recovery through the outbox", () => {
  it("mails a one-time link that signs the user in for a new password", async () => {
    const a = await newAccount("recover")
    const { error } = await client().auth.resetPasswordForEmail(a.email, { redirectTo: `${SITE_URL}/reset` })
    expect(error).toBeNull()
    const mail = await latestMail(a.email)
    expect(mail.links).toHaveLength(1)
    const link = mail.links[0]
    expect(link.startsWith(`${URL_BASE}/auth/v1/verify?`)).toBe(true)

    const res = await fetch(link, { redirect: "manual" })
    expect(res.status).toBe(303)
    const location = res.headers.get("location")!
    expect(location.startsWith(`${SITE_URL}/reset#`)).toBe(true)
    const f = fragment(location)
    secret(f.access_token)
    secret(f.refresh_token)
    expect(f.type).toBe("recovery")
    expect(f.token_type).toBe("bearer")
    expect(Number(f.expires_at)).toBeGreaterThan(Date.now() / 1000)

    const c = client()
    const set = await c.auth.setSession({ access_token: f.access_token, refresh_token: f.refresh_token })
    expect(set.error).toBeNull()
    expect(set.data.user?.id).toBe(a.userId)
    const newPw = password()
    const upd = await c.auth.updateUser({ password: newPw })
    expect(upd.error).toBeNull()

    expect((await client().auth.signInWithPassword({ email: a.email, password: a.password })).error?.status).toBe(400)
    const again = await client().auth.signInWithPassword({ email: a.email, password: newPw })
    expect(again.error).toBeNull()
    secret(again.data.session?.access_token)
    secret(again.data.session?.refresh_token)

    // The link works once.
    const second = await fetch(link, { redirect: "manual" })
    expect(second.status).toBe(303)
    const f2 = fragment(second.headers.get("location")!)
    expect(f2.error_code).toBe("otp_expired")
    expect(f2.access_token).toBeUndefined()
  })

  it("answers the same for unknown addresses and mails nothing", async () => {
    const email = uniqueEmail("ghost")
    const { error } = await client().auth.resetPasswordForEmail(email, { redirectTo: SITE_URL })
    expect(error).toBeNull()
    const all = (await (await fetch(`${URL_BASE}/_local/outbox`)).json()) as { to: string }[]
    expect(all.some((m) => m.to === email)).toBe(false)
  })

  it.each([
    ["a foreign site", "https://evil.example/steal"],
    ["userinfo trick", "http://localhost:5173@evil.example/"],
    ["a relative path", "//evil.example"],
  ])("sends links meant for %s to the site instead", async (_label, target) => {
    const a = await newAccount("redirect")
    await client().auth.resetPasswordForEmail(a.email, { redirectTo: target })
    const link = (await latestMail(a.email)).links[0]
    const res = await fetch(link, { redirect: "manual" })
    const location = res.headers.get("location")!
    secret(fragment(location).access_token)
    secret(fragment(location).refresh_token)
    expect(location.startsWith(`${SITE_URL}#`)).toBe(true)
  })

  it("verifies a mailed token by POST too, as JSON from the client or as a form", async () => {
    const a = await newAccount("otp")
    for (const form of [false, true]) {
      await client().auth.resetPasswordForEmail(a.email, { redirectTo: SITE_URL })
      const token = new URL((await latestMail(a.email)).links[0]).searchParams.get("token")!
      let session: { access_token?: string; refresh_token?: string; user?: { id: string } } | null
      if (form) {
        const res = await raw("/auth/v1/verify", {
          method: "POST",
          headers: { apikey: KEY, "content-type": "application/x-www-form-urlencoded" },
          body: new URLSearchParams({ type: "recovery", token }).toString(),
        })
        expect(res.status).toBe(200)
        session = await res.json()
      } else {
        const c = client()
        const { data, error } = await c.auth.verifyOtp({ token_hash: token, type: "recovery" })
        expect(error).toBeNull()
        session = data.session
      }
      secret(session?.access_token)
      secret(session?.refresh_token)
      expect(session?.user?.id).toBe(a.userId)
    }
  })

  it("refuses tampered verify links with an error fragment", async () => {
    const res = await fetch(
      `${URL_BASE}/auth/v1/verify?token=${"A".repeat(43)}&type=recovery&redirect_to=${encodeURIComponent(SITE_URL)}`,
      { redirect: "manual" },
    )
    expect(res.status).toBe(303)
    const f = fragment(res.headers.get("location")!)
    expect(f.error).toBe("access_denied")
    expect(f.error_code).toBe("otp_expired")
  })
})

describe("user updates", () => {
  it("changes the e-mail address after the link mailed to the new one is followed", async () => {
    const a = await newAccount("move")
    const next = uniqueEmail("moved")
    const { data, error } = await a.client.auth.updateUser({ email: next }, { emailRedirectTo: `${SITE_URL}/profile` })
    expect(error).toBeNull()
    expect(data.user?.email).toBe(a.email)
    expect(data.user?.new_email).toBe(next)

    const mail = await latestMail(next)
    const res = await fetch(mail.links[0], { redirect: "manual" })
    expect(res.status).toBe(303)
    const location = res.headers.get("location")!
    expect(location.startsWith(`${SITE_URL}/profile#`)).toBe(true)
    const f = fragment(location)
    secret(f.access_token)
    secret(f.refresh_token)
    expect(f.type).toBe("email_change")

    expect((await client().auth.signInWithPassword({ email: a.email, password: a.password })).error?.status).toBe(400)
    const moved = await client().auth.signInWithPassword({ email: next, password: a.password })
    expect(moved.error).toBeNull()
    secret(moved.data.session?.access_token)
    secret(moved.data.session?.refresh_token)
    expect(moved.data.user?.email).toBe(next)
  })

  it("refuses an address another account has, and the same password again", async () => {
    const a = await newAccount("clash")
    const b = await newAccount("clash")
    const taken = await a.client.auth.updateUser({ email: b.email })
    expect(taken.error?.status).toBe(422)
    expect(taken.error?.code).toBe("email_exists")
    const same = await a.client.auth.updateUser({ password: a.password })
    expect(same.error?.code).toBe("same_password")
    const meta = await a.client.auth.updateUser({ data: { theme: "dark" } })
    expect(meta.error).toBeNull()
    expect(meta.data.user?.user_metadata).toMatchObject({ display_name: a.name, theme: "dark" })
  })
})

describe("sign-out", () => {
  it("global sign-out ends every session of the user", async () => {
    const a = await newAccount("global")
    const other = client()
    const signIn = await other.auth.signInWithPassword({ email: a.email, password: a.password })
    secret(signIn.data.session?.access_token)
    secret(signIn.data.session?.refresh_token)
    const events: string[] = []
    a.client.auth.onAuthStateChange((e) => void events.push(e))

    expect((await a.client.auth.signOut()).error).toBeNull()
    expect((await a.client.auth.getSession()).data.session).toBeNull()
    expect(events).toContain("SIGNED_OUT")

    const user = await other.auth.getUser()
    expect(user.error).not.toBeNull()
    const refresh = await other.auth.refreshSession()
    expect(refresh.error).not.toBeNull()
  })

  it("local sign-out ends only this session, others keeps only this one", async () => {
    const a = await newAccount("local")
    const second = client()
    const third = client()
    for (const c of [second, third]) {
      const r = await c.auth.signInWithPassword({ email: a.email, password: a.password })
      secret(r.data.session?.access_token)
      secret(r.data.session?.refresh_token)
    }
    expect((await second.auth.signOut({ scope: "local" })).error).toBeNull()
    expect((await a.client.auth.getUser()).error).toBeNull()
    expect((await third.auth.getUser()).error).toBeNull()

    expect((await third.auth.signOut({ scope: "others" })).error).toBeNull()
    expect((await third.auth.getUser()).error).toBeNull()
    expect((await a.client.auth.getUser()).error).not.toBeNull()
  })
})

describe("auth service endpoints", () => {
  it("answers health and settings", async () => {
    const health = await raw("/auth/v1/health", { headers: { apikey: KEY } })
    expect(health.status).toBe(200)
    const settings = await (await raw("/auth/v1/settings", { headers: { apikey: KEY } })).json()
    expect(settings.external.email).toBe(true)
    expect(settings.mailer_autoconfirm).toBe(true)
  })

  it("tells the client its errors apart by code", async () => {
    const res = await raw("/auth/v1/token?grant_type=password", {
      method: "POST",
      headers: { apikey: KEY, "content-type": "application/json" },
      body: JSON.stringify({ email: uniqueEmail(), password: "whatever1" }),
    })
    expect(res.headers.get("x-supabase-api-version")).toBe("2024-01-01")
    const body = await res.json()
    expect(body).toMatchObject({ code: "invalid_credentials", msg: "Invalid login credentials" })
  })
})
