import { QueryClient, QueryClientProvider } from "@tanstack/react-query"
import { cleanup, configure, fireEvent, render, screen, waitFor, within } from "@testing-library/react"
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest"
import { changeLanguage } from "../../i18n"
import { failure, fake, ok, resetFake, type Answer } from "../../testing/fakeBackend"

vi.mock("../../data/backend", async () => ({ backend: (await import("../../testing/fakeBackend")).fake.backend }))
vi.mock("../../session/SessionProvider", () => ({
  useSession: () => ({
    session: { user: { id: "u1", email: "session@example.com" } },
    loading: false,
    recovery: false,
    clearRecovery: () => {},
  }),
}))

import { ProfilePage } from "./ProfilePage"

const GB = 1024 ** 3

interface Server {
  status: { approved: boolean; is_admin: boolean; display_name: string | null; email: string | null }
  usage: Record<string, unknown>
  setName?: (name: string) => Answer
}

function serve(server: Server) {
  fake.state.tables.user_inbound_address = []
  fake.onRpc((name, body) => {
    if (name === "my_status") return ok([{ ...server.status }])
    if (name === "my_usage_stats") return ok([server.usage])
    if (name === "set_display_name" && server.setName) {
      const answer = server.setName(String(body.p_name))
      if (answer.error === null) server.status.display_name = String(body.p_name) || null
      return answer
    }
    return failure(`unexpected call of ${name}`)
  })
}

function renderPage() {
  const client = new QueryClient({ defaultOptions: { queries: { retry: false } } })
  return render(
    <QueryClientProvider client={client}>
      <ProfilePage />
    </QueryClientProvider>,
  )
}

const block = (id: string) => within(screen.getByTestId(id))
const input = (id: string, name: string) => block(id).getByRole<HTMLInputElement>("textbox", { name })
const save = (id: string) => block(id).getByRole<HTMLButtonElement>("button", { name: "Save" })
const type = (el: HTMLElement, value: string) => fireEvent.change(el, { target: { value } })

const STATUS = { approved: true, is_admin: false, display_name: "Alice Smith", email: "alice@example.com" }

// Rendering the component set in jsdom is slow on a busy machine: wait for
// answers generously, they come from memory anyway.
configure({ asyncUtilTimeout: 10_000 })
vi.setConfig({ testTimeout: 60_000 })

beforeEach(() => {
  resetFake()
  changeLanguage("en")
})
afterEach(cleanup)

describe("storage figures", () => {
  it.each<[string, Record<string, unknown>, string[], string | null]>([
    ["nothing stored", {}, ["0", "0", "0 B"], null],
    [
      "no co-owners",
      { owned_items: 5, file_count: 2, file_bytes: 1536, billable_bytes: 1536 },
      ["5", "2", "2 KB"],
      null,
    ],
    [
      "files shared with co-owners",
      { owned_items: 9, file_count: 3, file_bytes: 3 * GB, billable_bytes: 1.5 * GB },
      ["9", "3", "3.00 GB"],
      "1.50 GB",
    ],
  ])("%s", async (_, usage, [owned, files, size], share) => {
    serve({ status: { ...STATUS }, usage })
    renderPage()
    const storage = await waitFor(() => {
      const b = block("profile-storage")
      b.getByText("Objects owned")
      return b
    })
    const valueOf = (label: string) => storage.getByText(label).nextElementSibling?.textContent
    expect(valueOf("Objects owned")).toBe(owned)
    expect(valueOf("Files")).toBe(files)
    expect(valueOf("Used by files")).toBe(size)
    if (share === null) expect(storage.queryByText("My share (accounting for co-owners)")).toBeNull()
    else expect(valueOf("My share (accounting for co-owners)")).toBe(share)
  })
})

describe("display name", () => {
  it("saves the trimmed name, says so while the field shows it, and checks the length first", async () => {
    serve({ status: { ...STATUS }, usage: {}, setName: () => ok() })
    renderPage()
    const field = await waitFor(() => {
      const f = input("profile-name", "Display name")
      expect(f.value).toBe("Alice Smith")
      return f
    })
    expect(save("profile-name").disabled).toBe(true)

    type(field, "Bob")
    expect(save("profile-name").disabled).toBe(true)
    expect(field.getAttribute("aria-invalid")).toBe("true")

    type(field, "  Bobby Brown ")
    expect(save("profile-name").disabled).toBe(false)
    fireEvent.click(save("profile-name"))
    await block("profile-name").findByText("Name saved.")
    expect(fake.callsOf("set_display_name")).toEqual([{ p_name: "Bobby Brown" }])
    // the fresh status seeds the field with the stored name
    await waitFor(() => expect(input("profile-name", "Display name").value).toBe("Bobby Brown"))
    expect(save("profile-name").disabled).toBe(true)

    type(input("profile-name", "Display name"), "Bobby Brownie")
    expect(block("profile-name").queryByText("Name saved.")).toBeNull()
  })

  it("shows a taken name without the code and keeps what was typed", async () => {
    serve({
      status: { ...STATUS },
      usage: {},
      setName: () => failure("NAME_TAKEN: this name is already taken", "23505"),
    })
    renderPage()
    await waitFor(() => expect(input("profile-name", "Display name").value).toBe("Alice Smith"))
    type(input("profile-name", "Display name"), "Taken Name")
    fireEvent.click(save("profile-name"))
    await block("profile-name").findByText("this name is already taken")
    expect(input("profile-name", "Display name").value).toBe("Taken Name")
  })
})

describe("e-mail", () => {
  it("asks for a change only to a new valid address, coming back to this page", async () => {
    serve({ status: { ...STATUS }, usage: {} })
    renderPage()
    const field = await waitFor(() => {
      const f = input("profile-email", "Email")
      expect(f.value).toBe("alice@example.com")
      return f
    })
    type(field, "ALICE@Example.com")
    expect(save("profile-email").disabled).toBe(true)
    type(field, "alice@example")
    expect(save("profile-email").disabled).toBe(true)
    expect(field.getAttribute("aria-invalid")).toBe("true")

    type(field, " alice.new@example.com ")
    fireEvent.click(save("profile-email"))
    await block("profile-email").findByText(
      "Confirmation sent to the new address — click the link to finish the change.",
    )
    expect(fake.backend.auth.updateUser).toHaveBeenCalledWith(
      { email: "alice.new@example.com" },
      { emailRedirectTo: window.location.origin },
    )
  })

  it("starts from the session's address while the status has none, and shows a refusal", async () => {
    serve({ status: { ...STATUS, email: null }, usage: {} })
    fake.backend.auth.updateUser.mockResolvedValueOnce({
      data: {},
      error: { message: "A user with this email address has already been registered" },
    })
    renderPage()
    const field = await waitFor(() => {
      const f = input("profile-email", "Email")
      expect(f.value).toBe("session@example.com")
      return f
    })
    type(field, "bob@example.com")
    fireEvent.click(save("profile-email"))
    await block("profile-email").findByText("A user with this email address has already been registered")
    expect(field.value).toBe("bob@example.com")
  })
})

describe("password", () => {
  it("explains what is missing, and clears both fields after a change", async () => {
    serve({ status: { ...STATUS }, usage: {} })
    const { container } = renderPage()
    const [password, repeat] = Array.from(container.querySelectorAll<HTMLInputElement>('input[type="password"]'))
    const button = () => block("profile-password").getByRole<HTMLButtonElement>("button", { name: "Change password" })

    type(password, "abcdefg")
    expect(
      block("profile-password").getByText(
        "Required: at least 8 characters; at least 3 different character types (lowercase, uppercase, digits, symbols)",
      ),
    ).toBeTruthy()
    type(password, "abcd12!?")
    type(repeat, "abcd12!")
    expect(block("profile-password").getByText("Passwords do not match")).toBeTruthy()
    expect(button().disabled).toBe(true)

    type(repeat, "abcd12!?")
    expect(button().disabled).toBe(false)
    fireEvent.click(button())
    await block("profile-password").findByText("Password changed.")
    expect(fake.backend.auth.updateUser).toHaveBeenCalledWith({ password: "abcd12!?" })
    expect(password.value).toBe("")
    expect(repeat.value).toBe("")
  })
})
