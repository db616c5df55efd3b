import { cleanup, render, screen } from "@testing-library/react"
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest"
import { changeLanguage } from "../i18n"
import { SignInScreen } from "./SignInScreen"

vi.mock("./authApi", () => ({ signInWithPassword: vi.fn(), signUp: vi.fn(), requestPasswordReset: vi.fn() }))
vi.mock("./accountApi", () => ({ displayNameAvailable: vi.fn() }))

beforeEach(() => changeLanguage("en"))
afterEach(cleanup)

const hrefs = () => screen.queryAllByRole("link").map((a) => a.getAttribute("href"))

describe("links to the product site", () => {
  it.each<[string, string, (string | null)[]]>([
    [
      "a site set: the brand and the footer lead there",
      "https://site.example",
      [
        "https://site.example/en",
        "https://site.example/en",
        "https://site.example/en/features",
        "https://site.example/en/faq",
        "https://site.example/en/contact",
        "https://site.example/en/privacy",
        "https://site.example/en/terms",
      ],
    ],
    ["no site: no links at all, the brand stays", "", []],
  ])("%s", (_name, site, links) => {
    render(<SignInScreen site={site} />)
    expect(hrefs()).toEqual(links)
    expect(screen.getByText("kelvoria")).toBeTruthy()
  })
})
