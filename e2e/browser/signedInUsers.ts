// A shared stack with accounts signed in two ways: a browser storage state
// for the pages, and a supabase-js client for setting up and checking through
// the backend. Pages are opened in a desktop-sized light window.
import type { BrowserContext, Page } from "playwright-core"
import type { SupabaseClient } from "@supabase/supabase-js"
import { nodeClient, type SessionStack } from "./sessionStack"
import { approvedAccount, signedInState, startSectionsStack, type Account, type StoredState } from "../sections/stack"

export interface SignedInUsers {
  stack: SessionStack
  /** Each account's user id by e-mail; tests add their own entries. */
  ids: Record<string, string>
  clients: Record<string, SupabaseClient>
  /** Calls a procedure as the user; a refusal throws with its message. */
  call<T = unknown>(who: Account, rpc: string, params?: Record<string, unknown>): Promise<T>
  /** Opens the path signed in as the user, in a new window unless one is given. */
  openAs(who: Account, path: string, context?: BrowserContext): Promise<Page>
  close(): Promise<void>
}

export async function startWithUsers(distName: string, accounts: Account[]): Promise<SignedInUsers> {
  const stack = await startSectionsStack(distName)
  const ids: Record<string, string> = {}
  const stored: Record<string, StoredState> = {}
  const clients: Record<string, SupabaseClient> = {}
  const contexts: BrowserContext[] = []
  for (const who of accounts) {
    ids[who.email] = await approvedAccount(stack.gateway, who)
    stored[who.email] = await signedInState(stack, who)
    const client = nodeClient(stack.gateway)
    const s = await client.auth.signInWithPassword({ email: who.email, password: who.password })
    if (s.error) throw s.error
    clients[who.email] = client
  }
  return {
    stack,
    ids,
    clients,
    async call<T = unknown>(who: Account, rpc: string, params: Record<string, unknown> = {}): Promise<T> {
      const r = await clients[who.email].rpc(rpc, params)
      if (r.error) throw new Error(`${rpc}: ${r.error.message}`)
      return r.data as T
    },
    async openAs(who: Account, path: string, context?: BrowserContext): Promise<Page> {
      let ctx = context
      if (!ctx) {
        ctx = await stack.browser.newContext({
          viewport: { width: 1280, height: 900 },
          colorScheme: "light",
          storageState: stored[who.email],
        })
        contexts.push(ctx)
      }
      const page = await ctx.newPage()
      page.setDefaultTimeout(60_000)
      await page.goto(`${stack.web.url}${path}`)
      await page.getByTestId("app-frame").waitFor()
      return page
    },
    async close() {
      for (const c of contexts) await c.close().catch(() => {})
      await stack.close()
    },
  }
}
