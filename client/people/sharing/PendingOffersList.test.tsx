import { cleanup, configure, fireEvent, screen, waitFor, within } from "@testing-library/react"
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest"
import { changeLanguage } from "../../i18n"
import { SectionView } from "../../items/sections/SectionView"
import { fake, resetFake } from "../../testing/fakeBackend"
import { answer, mountSection } from "../../testing/sectionFixtures"

configure({ asyncUtilTimeout: 10_000 })
vi.setConfig({ testTimeout: 60_000 })

vi.mock("../../data/backend", async () => ({ backend: (await import("../../testing/fakeBackend")).fake.backend }))

const offer = (item_id: string, type: string, title: string, level: string, hidden = false) => ({
  item_id,
  type,
  title,
  level,
  hidden,
  from_name: "Ann",
})
const OFFERS = [
  offer("p1", "project", "Trip plan", "reader"),
  offer("p2", "project", "Old plan", "editor", true),
  offer("p3", "project", "Shared budget", "owner"),
  offer("n1", "note", "Packing", "editor"),
]

beforeEach(() => {
  changeLanguage("en")
  resetFake()
  answer((name) => (name === "my_pending_offers" ? OFFERS : []))
})
afterEach(cleanup)

// The section's "Pending" filter starts on.
const showPending = () => screen.findByTestId("pending-offers")
const offerRows = () =>
  [...document.querySelectorAll("[data-pending-offer]")].map((e) => e.getAttribute("data-pending-offer"))

describe("pending offers on top of a section", () => {
  it("lists the section's offers that are not hidden, each saying what it offers, and hides them with the filter", async () => {
    mountSection(<SectionView type="project" />)
    const list = await showPending()
    expect(offerRows()).toEqual(["Trip plan", "Shared budget"])
    within(list).getByText("access offered: read")
    within(list).getByText("invitation")
    fireEvent.click(await screen.findByRole("button", { name: "Filter and sort" }))
    fireEvent.click(await screen.findByRole("menuitemcheckbox", { name: "Pending" }))
    await waitFor(() => expect(offerRows()).toEqual([]))
  })

  it("answers an access offer with its level and an ownership offer with its own call", async () => {
    mountSection(<SectionView type="project" />)
    const list = await showPending()
    const row = (title: string) => within(list.querySelector(`[data-pending-offer="${title}"]`) as HTMLElement)
    fireEvent.click(row("Trip plan").getByRole("button", { name: "Accept" }))
    await waitFor(() => expect(fake.callsOf("accept_offer")).toEqual([{ p_scope: "p1", p_level: "reader" }]))
    fireEvent.click(row("Shared budget").getByRole("button", { name: "Decline" }))
    await waitFor(() => expect(fake.callsOf("decline_ownership")).toEqual([{ p_scope: "p3" }]))
    expect(fake.callsOf("decline_offer")).toEqual([])
  })
})
