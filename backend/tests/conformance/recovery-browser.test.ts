// @vitest-environment jsdom
// A recovery link opened in a page: the client library, with its default
// session detection, reads the fragment the gateway redirected to and reports
// PASSWORD_RECOVERY, as the new-password screen expects.
import { createClient } from "@supabase/supabase-js"
import { expect, it } from "vitest"
import {
  client,
  fragment,
  KEY,
  latestMail,
  memoryStorage,
  newAccount,
  password,
  secret,
  SITE_URL,
  URL_BASE,
} from "./env"

it("fires PASSWORD_RECOVERY from the link and lets the page set a new password", async () => {
  const a = await newAccount("page")
  await client().auth.resetPasswordForEmail(a.email, { redirectTo: `${SITE_URL}/` })
  const res = await fetch((await latestMail(a.email)).links[0], { redirect: "manual" })
  const location = res.headers.get("location")!
  const f = fragment(location)
  secret(f.access_token)
  secret(f.refresh_token)

  // The page is now at the redirect target, fragment included.
  const target = new URL(location)
  expect(target.origin).toBe(window.location.origin)
  window.history.replaceState(null, "", target.pathname + target.hash)

  const events: string[] = []
  const page = createClient(URL_BASE, KEY, { auth: { storage: memoryStorage(), autoRefreshToken: false } })
  const recovered = new Promise<string>((resolve) => {
    page.auth.onAuthStateChange((event, session) => {
      events.push(event)
      if (event === "PASSWORD_RECOVERY") resolve(session?.user.id ?? "")
    })
  })
  expect(await recovered).toBe(a.userId)
  // The tokens are taken out of the address bar.
  expect(window.location.hash).toBe("")

  const newPw = password()
  expect((await page.auth.updateUser({ password: newPw })).error).toBeNull()
  const again = await client().auth.signInWithPassword({ email: a.email, password: newPw })
  expect(again.error).toBeNull()
  secret(again.data.session?.access_token)
  secret(again.data.session?.refresh_token)
})
