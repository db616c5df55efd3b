import { act, cleanup, fireEvent, render, screen, waitFor } from "@testing-library/react"
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest"
import { changeLanguage } from "../i18n"
import { displayNameAvailable } from "./accountApi"
import { requestPasswordReset, signInWithPassword, signUp } from "./authApi"
import { SignInCard } from "./SignInCard"

vi.mock("./authApi", () => ({
  signInWithPassword: vi.fn(),
  signUp: vi.fn(),
  requestPasswordReset: vi.fn(),
}))
vi.mock("./accountApi", () => ({ displayNameAvailable: vi.fn() }))

const GOOD_PASSWORD = "Abcd1234"

function field(label: RegExp) {
  return screen.getByLabelText<HTMLInputElement>(label)
}
function type(label: RegExp, value: string) {
  fireEvent.change(field(label), { target: { value } })
}
function button(name: string) {
  return screen.getByRole<HTMLButtonElement>("button", { name })
}
function openSignUp() {
  fireEvent.click(screen.getByRole("tab", { name: "Sign up" }))
}

beforeEach(() => {
  changeLanguage("en")
  vi.mocked(signInWithPassword).mockResolvedValue(null)
  vi.mocked(signUp).mockResolvedValue(null)
  vi.mocked(requestPasswordReset).mockResolvedValue(null)
  vi.mocked(displayNameAvailable).mockResolvedValue(true)
})
afterEach(() => {
  cleanup()
  vi.clearAllMocks()
})

describe("sign-up button", () => {
  const cases: Array<[string, { email: string; name: string; password: string }, boolean]> = [
    ["all valid", { email: "a@b.c", name: "Alice", password: GOOD_PASSWORD }, true],
    ["name of 4 characters", { email: "a@b.c", name: "Alic", password: GOOD_PASSWORD }, false],
    [
      "name of 4 characters padded to 8 with spaces",
      { email: "a@b.c", name: "  Alic  ", password: GOOD_PASSWORD },
      false,
    ],
    ["name of 5 characters padded with spaces", { email: "a@b.c", name: "  Alice  ", password: GOOD_PASSWORD }, true],
    ["name of 40 characters", { email: "a@b.c", name: "x".repeat(40), password: GOOD_PASSWORD }, true],
    ["name of 41 characters", { email: "a@b.c", name: "x".repeat(41), password: GOOD_PASSWORD }, false],
    ["password lacking a kind", { email: "a@b.c", name: "Alice", password: "abcd1234" }, false],
    ["password too short", { email: "a@b.c", name: "Alice", password: "Ab1!" }, false],
    ["empty e-mail", { email: "", name: "Alice", password: GOOD_PASSWORD }, false],
  ]
  it.each(cases)("%s", (_name, values, enabled) => {
    render(<SignInCard />)
    openSignUp()
    type(/^Email/, values.email)
    type(/^Display name/, values.name)
    type(/^Password/, values.password)
    expect(button("Sign up").disabled).toBe(!enabled)
  })

  it("marks the name and the password while they break their rules, with the unmet requirements", () => {
    render(<SignInCard />)
    openSignUp()
    type(/^Display name/, "Alic")
    type(/^Password/, "abcde")
    expect(field(/^Display name/).getAttribute("aria-invalid")).toBe("true")
    expect(field(/^Password/).getAttribute("aria-invalid")).toBe("true")
    expect(
      screen.getByText(
        "Required: at least 8 characters; at least 3 different character types (lowercase, uppercase, digits, symbols)",
      ),
    ).toBeTruthy()
    type(/^Password/, GOOD_PASSWORD)
    expect(screen.getByText("At least 8 characters, minimum 3 character types.")).toBeTruthy()
  })
})

describe("sign-in tab", () => {
  it("allows any non-empty password and shows the error message verbatim", async () => {
    vi.mocked(signInWithPassword).mockResolvedValue("Invalid login credentials")
    render(<SignInCard />)
    type(/^Email/, "a@b.c")
    expect(button("Sign in").disabled).toBe(true)
    type(/^Password/, "x")
    expect(button("Sign in").disabled).toBe(false)
    fireEvent.keyDown(field(/^Password/), { key: "Enter" })
    expect(await screen.findByText("Invalid login credentials")).toBeTruthy()
    expect(signInWithPassword).toHaveBeenCalledTimes(1)
    expect(signInWithPassword).toHaveBeenCalledWith("a@b.c", "x")
  })

  it("Enter in the password field does nothing while the button is disabled", () => {
    render(<SignInCard />)
    type(/^Password/, "secret")
    fireEvent.keyDown(field(/^Password/), { key: "Enter" })
    expect(signInWithPassword).not.toHaveBeenCalled()
  })

  it("one call at a time: a second click while busy is ignored", async () => {
    let finish: (v: string | null) => void = () => {}
    vi.mocked(signInWithPassword).mockReturnValue(new Promise((r) => (finish = r)))
    render(<SignInCard />)
    type(/^Email/, "a@b.c")
    type(/^Password/, "x")
    fireEvent.click(button("Sign in"))
    fireEvent.keyDown(field(/^Password/), { key: "Enter" })
    expect(signInWithPassword).toHaveBeenCalledTimes(1)
    expect(button("Sign in").disabled).toBe(true)
    await act(async () => finish(null))
    expect(button("Sign in").disabled).toBe(false)
  })
})

describe("sign-up submit", () => {
  function fillSignUp(name = "  Alice  ") {
    render(<SignInCard />)
    openSignUp()
    type(/^Email/, "new@b.c")
    type(/^Display name/, name)
    type(/^Password/, GOOD_PASSWORD)
  }

  it("a taken name shows the message and sends no sign-up", async () => {
    vi.mocked(displayNameAvailable).mockResolvedValue(false)
    fillSignUp()
    fireEvent.click(button("Sign up"))
    expect(await screen.findByText("Name is taken — choose another.")).toBeTruthy()
    expect(displayNameAvailable).toHaveBeenCalledWith("Alice")
    expect(signUp).not.toHaveBeenCalled()
  })

  it("a failing availability check ends quietly with the button enabled again", async () => {
    vi.mocked(displayNameAvailable).mockRejectedValue(new Error("down"))
    fillSignUp()
    fireEvent.click(button("Sign up"))
    await waitFor(() => expect(button("Sign up").disabled).toBe(false))
    expect(signUp).not.toHaveBeenCalled()
    expect(screen.queryByRole("alert")).toBeNull()
    expect(screen.queryByRole("status")).toBeNull()
  })

  it("a free name signs up with the trimmed name and reports success, keeping the values", async () => {
    fillSignUp()
    fireEvent.click(button("Sign up"))
    expect(await screen.findByText("Account created — you can sign in.")).toBeTruthy()
    expect(signUp).toHaveBeenCalledWith("new@b.c", GOOD_PASSWORD, "Alice")
    expect(field(/^Email/).value).toBe("new@b.c")
    expect(field(/^Display name/).value).toBe("  Alice  ")
  })

  it("a sign-up error is shown verbatim; switching tabs clears it", async () => {
    vi.mocked(signUp).mockResolvedValue("User already registered")
    fillSignUp()
    fireEvent.click(button("Sign up"))
    expect(await screen.findByText("User already registered")).toBeTruthy()
    fireEvent.click(screen.getByRole("tab", { name: "Sign in" }))
    expect(screen.queryByText("User already registered")).toBeNull()
  })
})

describe("recovery request", () => {
  function openRecovery() {
    render(<SignInCard />)
    fireEvent.click(button("Forgot password?"))
  }

  it("Enter with an empty e-mail asks for it, although the button is disabled", () => {
    openRecovery()
    expect(button("Send").disabled).toBe(true)
    fireEvent.keyDown(field(/^Email/), { key: "Enter" })
    expect(screen.getByText("Enter your email")).toBeTruthy()
    expect(requestPasswordReset).not.toHaveBeenCalled()
  })

  it("sends with the page origin as return address and reports success", async () => {
    openRecovery()
    expect(document.activeElement).toBe(field(/^Email/))
    type(/^Email/, "a@b.c")
    fireEvent.keyDown(field(/^Email/), { key: "Enter" })
    expect(await screen.findByText("Reset email sent — check your inbox (and Spam).")).toBeTruthy()
    expect(requestPasswordReset).toHaveBeenCalledWith("a@b.c", window.location.origin)
  })

  it.each<[string, string | null, "ok" | "error", boolean]>([
    ["a sent mail with the local backend points to its outbox", "http://127.0.0.1:1/_local/outbox", "ok", true],
    ["a sent mail with a hosted backend does not", null, "ok", false],
    ["a refused request does not", "http://127.0.0.1:1/_local/outbox", "error", false],
  ])("%s", async (_name, outbox, answer, shown) => {
    vi.mocked(requestPasswordReset).mockResolvedValue(answer === "ok" ? null : "Email rate limit exceeded")
    render(<SignInCard outbox={outbox} />)
    fireEvent.click(button("Forgot password?"))
    type(/^Email/, "a@b.c")
    fireEvent.click(button("Send"))
    await screen.findByText(
      answer === "ok" ? "Reset email sent — check your inbox (and Spam)." : "Email rate limit exceeded",
    )
    const hint = screen.queryByTestId("local-outbox")
    expect(hint?.textContent ?? null).toBe(
      shown ? `This copy uses the local backend, which keeps mail instead of sending it: read it at ${outbox}` : null,
    )
  })

  it("shows the error, and going back clears the message", async () => {
    vi.mocked(requestPasswordReset).mockResolvedValue("Email rate limit exceeded")
    openRecovery()
    type(/^Email/, "a@b.c")
    fireEvent.click(button("Send"))
    expect(await screen.findByText("Email rate limit exceeded")).toBeTruthy()
    fireEvent.click(button("← Back to sign in"))
    expect(screen.queryByText("Email rate limit exceeded")).toBeNull()
    expect(button("Sign in")).toBeTruthy()
  })
})
