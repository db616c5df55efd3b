import { QueryClient, QueryClientProvider } from "@tanstack/react-query"
import { act, cleanup, configure, fireEvent, render, screen, waitFor, within } from "@testing-library/react"
import { MemoryRouter } from "react-router"
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest"
import { changeLanguage } from "../i18n"
import { failure, fake, ok, resetFake, type Answer } from "../testing/fakeBackend"
import type { Message } from "./threadData"

vi.mock("../data/backend", async () => ({ backend: (await import("../testing/fakeBackend")).fake.backend }))
vi.mock("../session/SessionProvider", () => ({
  useSession: () => ({ session: { user: { id: "me", email: "me@example.com" } }, loading: false, recovery: false }),
}))

import { MessageThread } from "./MessageThread"

configure({ asyncUtilTimeout: 10_000 })
vi.setConfig({ testTimeout: 60_000 })

const ANCHOR = "22222222-2222-4222-8222-222222222222"

const msg = (id: string, over: Partial<Message> = {}): Message => ({
  id,
  author_id: "me",
  author_name: "Me Myself",
  body: `text ${id}`,
  created_at: "2026-03-01T10:00:00+00:00",
  edited_at: null,
  deleted_at: null,
  deleted_by_name: null,
  attachments: [],
  ...over,
})

interface Server {
  messages: () => Message[]
  level?: string
  post?: () => Answer | Promise<Answer>
  ref?: (body: Record<string, unknown>) => Answer
}

function serve(s: Server) {
  fake.state.tables.user_prefs = []
  fake.onRpc((name, body) => {
    switch (name) {
      case "list_messages":
        return ok(s.messages())
      case "my_levels":
        return ok([{ item_id: ANCHOR, level: s.level ?? "commenter" }])
      case "post_message":
        return s.post ? s.post() : ok("new-id")
      case "add_message_ref":
        return s.ref ? s.ref(body) : ok(null)
      case "search_text":
        return ok([{ item_id: "ref-1", title: "Seeds", item_type: "note" }])
      default:
        return ok([])
    }
  })
}

function mount(props: { chat?: boolean; showAuthors?: boolean } = {}) {
  const client = new QueryClient({ defaultOptions: { queries: { retry: false } } })
  render(
    <QueryClientProvider client={client}>
      <MemoryRouter>
        <MessageThread anchor={ANCHOR} {...props} />
      </MemoryRouter>
    </QueryClientProvider>,
  )
  return client
}

const thread = () => document.querySelector(`[data-thread="${ANCHOR}"]`) as HTMLElement
const messageEl = (id: string) => document.querySelector<HTMLElement>(`[data-message="${id}"]`)
const composer = () => screen.getByRole("textbox", { name: /Write a/ })

beforeEach(() => {
  resetFake()
  changeLanguage("en")
})
afterEach(cleanup)

describe("MessageThread", () => {
  it("shows bodies as text with their links, and the trace of a deleted message", async () => {
    serve({
      messages: () => [
        msg("a", { body: '<b>bold</b> <img src=x onerror="window.hit=1"> see www.example.com.' }),
        msg("b", {
          author_id: "bob",
          author_name: "Bob",
          body: null,
          deleted_at: "2026-03-01T11:00:00+00:00",
          deleted_by_name: "Ann",
        }),
      ],
    })
    mount()
    await waitFor(() => expect(messageEl("a")).not.toBeNull())
    const a = messageEl("a")!
    expect(a.querySelector("b, img")).toBeNull()
    expect(a.textContent).toContain('<b>bold</b> <img src=x onerror="window.hit=1">')
    const link = within(a).getByRole("link", { name: "www.example.com" })
    expect(link.getAttribute("href")).toBe("https://www.example.com")
    expect(link.getAttribute("rel")).toBe("noopener noreferrer")
    const b = messageEl("b")!
    expect(b.querySelector("[data-trace]")?.textContent).toMatch(/^deleted · Ann · /)
    expect(within(b).queryByRole("button", { name: "Delete" })).toBeNull()
  })

  it.each([
    ["a commenter deletes only their own", "commenter", ["mine"]],
    ["an owner deletes anyone's", "owner", ["mine", "theirs"]],
  ])("%s", async (_, level, deletable) => {
    serve({ level, messages: () => [msg("mine"), msg("theirs", { author_id: "bob", author_name: "Bob" })] })
    mount()
    await waitFor(() => expect(messageEl("theirs")).not.toBeNull())
    await waitFor(() => {
      const withButton = ["mine", "theirs"].filter((id) =>
        within(messageEl(id)!).queryByRole("button", { name: "Delete" }),
      )
      expect(withButton).toEqual(deletable)
    })
  })

  it("deletes after asking; a refusal stays in the dialog", async () => {
    let refuse = true
    serve({ messages: () => [msg("a")] })
    fake.onRpc((name) => {
      if (name === "delete_message") return refuse ? failure("FORBIDDEN: not yours") : ok(null)
      if (name === "list_messages") return ok([msg("a")])
      return ok([])
    })
    mount()
    await waitFor(() => expect(messageEl("a")).not.toBeNull())
    fireEvent.click(within(messageEl("a")!).getByRole("button", { name: "Delete" }))
    const dialog = await screen.findByTestId("delete-message-dialog")
    expect(dialog.textContent).toContain("A trace stays in its place")
    fireEvent.click(within(dialog).getByRole("button", { name: "Delete" }))
    await within(dialog).findByText("FORBIDDEN: not yours")
    refuse = false
    fireEvent.click(within(dialog).getByRole("button", { name: "Delete" }))
    await waitFor(() => expect(screen.queryByTestId("delete-message-dialog")).toBeNull())
    expect(fake.callsOf("delete_message")).toEqual([{ p_id: "a" }, { p_id: "a" }])
  })

  it("sends the trimmed text on Enter, then the references in the order they were staged", async () => {
    serve({ messages: () => [msg("a")] })
    mount()
    await waitFor(() => expect(messageEl("a")).not.toBeNull())
    // a reference staged through the dialog, twice the same is once
    for (let i = 0; i < 2; i++) {
      fireEvent.click(screen.getByRole("button", { name: "Reference an object" }))
      const dialog = await screen.findByTestId("ref-dialog")
      fireEvent.change(within(dialog).getByRole("textbox"), { target: { value: "see" } })
      fireEvent.click(await within(dialog).findByText("Seeds"))
      await waitFor(() => expect(screen.queryByTestId("ref-dialog")).toBeNull())
    }
    expect(document.querySelectorAll("[data-staged]")).toHaveLength(1)
    fireEvent.change(composer(), { target: { value: "  look here  " } })
    fireEvent.keyDown(composer(), { key: "Enter", shiftKey: true })
    expect(fake.callsOf("post_message")).toEqual([])
    fireEvent.keyDown(composer(), { key: "Enter" })
    await waitFor(() => expect(fake.callsOf("add_message_ref")).toEqual([{ p_message: "new-id", p_item: "ref-1" }]))
    expect(fake.callsOf("post_message")).toEqual([{ p_anchor: ANCHOR, p_body: "look here" }])
    await waitFor(() => expect((composer() as HTMLTextAreaElement).value).toBe(""))
    expect(document.querySelectorAll("[data-staged]")).toHaveLength(0)
  })

  it("text typed while a send runs is kept for the next message, not cleared with the one sent", async () => {
    let release = () => {}
    serve({
      messages: () => [msg("a")],
      post: () => new Promise<Answer>((done) => (release = () => done(ok("new-id")))),
    })
    mount({ chat: true })
    await waitFor(() => expect(messageEl("a")).not.toBeNull())
    fireEvent.change(composer(), { target: { value: "Lunch at noon?" } })
    fireEvent.keyDown(composer(), { key: "Enter" })
    await waitFor(() => expect(fake.callsOf("post_message")).toHaveLength(1))
    fireEvent.change(composer(), { target: { value: "Or one?" } })
    // Enter while the first send runs sends nothing yet
    fireEvent.keyDown(composer(), { key: "Enter" })
    act(() => release())
    await waitFor(() => expect(screen.getByRole<HTMLButtonElement>("button", { name: "Send" }).disabled).toBe(false))
    expect((composer() as HTMLTextAreaElement).value).toBe("Or one?")
    fireEvent.keyDown(composer(), { key: "Enter" })
    await waitFor(() => expect(fake.callsOf("post_message")).toHaveLength(2))
    expect(fake.callsOf("post_message")[1]).toEqual({ p_anchor: ANCHOR, p_body: "Or one?" })
    act(() => release())
    await waitFor(() => expect((composer() as HTMLTextAreaElement).value).toBe(""))
  })

  it("a refused send shows why and keeps the text", async () => {
    serve({
      messages: () => [msg("a")],
      post: () => failure("MESSAGE_TOO_LONG: a message holds at most 10000 characters"),
    })
    mount()
    await waitFor(() => expect(messageEl("a")).not.toBeNull())
    fireEvent.change(composer(), { target: { value: "x".repeat(10_001) } })
    fireEvent.click(screen.getByRole("button", { name: "Send" }))
    await screen.findByText(/MESSAGE_TOO_LONG/)
    expect((composer() as HTMLTextAreaElement).value).toHaveLength(10_001)
  })

  it("listens on the anchor's channel, reads again on every change, and leaves when closed", async () => {
    let rows = [msg("a")]
    serve({ messages: () => rows })
    mount({ chat: true })
    await waitFor(() => expect(messageEl("a")).not.toBeNull())
    const [ch] = fake.state.channels
    expect(ch.name).toBe(`messages:${ANCHOR}`)
    expect(ch.filters).toEqual([{ event: "*", schema: "public", table: "messages", filter: `anchor_id=eq.${ANCHOR}` }])
    const reads = () => fake.callsOf("list_messages").length
    const before = reads()
    act(() => ch.onStatus?.("SUBSCRIBED"))
    await waitFor(() => expect(reads()).toBe(before + 1))
    rows = [...rows, msg("b", { author_id: "bob", author_name: "Bob", body: "arrived" })]
    act(() => ch.handlers[0]({}))
    await waitFor(() => expect(messageEl("b")?.textContent).toContain("arrived"))
    cleanup()
    expect(ch.removed).toBe(true)
  })

  it("an open chat marks what arrives as read; opening is the page's own mark, and comments never mark a chat", async () => {
    for (const chat of [true, false]) {
      resetFake()
      let rows = [msg("a")]
      serve({ messages: () => rows })
      mount({ chat })
      await waitFor(() => expect(messageEl("a")).not.toBeNull())
      const [ch] = fake.state.channels
      act(() => ch.onStatus?.("SUBSCRIBED"))
      await waitFor(() => expect(fake.callsOf("list_messages")).toHaveLength(2))
      expect(fake.callsOf("mark_chat_read")).toEqual([])
      rows = [...rows, msg("b", { author_id: "bob", author_name: "Bob", body: "arrived" })]
      act(() => ch.handlers[0]({}))
      await waitFor(() => expect(messageEl("b")).not.toBeNull())
      if (chat) await waitFor(() => expect(fake.callsOf("mark_chat_read")).toEqual([{ p_chat: ANCHOR }]))
      else expect(fake.callsOf("mark_chat_read")).toEqual([])
      cleanup()
    }
  })

  it("comments fold into a chip while there are none; a chat never does", async () => {
    serve({ messages: () => [] })
    mount()
    await waitFor(() => expect(fake.callsOf("list_messages")).toHaveLength(1))
    await waitFor(() => expect(thread().closest("[data-section]")?.getAttribute("data-empty")).toBe("true"))
    cleanup()
    mount({ chat: true })
    await screen.findByText("No messages yet.")
    expect(thread().closest("[data-section]")?.getAttribute("data-empty")).toBeNull()
  })

  it("a chat draws day chips and, in a group, the names of others", async () => {
    serve({
      messages: () => [
        msg("a", { author_id: "bob", author_name: "Bob", created_at: "2026-03-01T10:00:00+00:00" }),
        msg("b", { created_at: "2026-03-01T11:00:00+00:00" }),
        msg("c", { author_id: "bob", author_name: "Bob", created_at: "2026-03-02T09:00:00+00:00" }),
      ],
    })
    mount({ chat: true, showAuthors: true })
    await waitFor(() => expect(messageEl("c")).not.toBeNull())
    expect(document.querySelectorAll("[data-day]")).toHaveLength(2)
    expect(messageEl("a")!.textContent).toMatch(/^Bob/)
    expect(messageEl("b")!.textContent).not.toMatch(/^Me/)
  })
})
