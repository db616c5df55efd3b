import { act, cleanup, configure, fireEvent, screen, waitFor } from "@testing-library/react"
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest"
import { changeLanguage } from "../../i18n"
import { fake, resetFake } from "../../testing/fakeBackend"
import { answer, emptyChip, mountSection, rowTitles, sectionRow } from "../../testing/sectionFixtures"
import type { SectionProps } from "./sectionProps"
import { SectionView } from "./SectionView"

// Whole trees of the component set render slowly on a busy machine.
configure({ asyncUtilTimeout: 10_000 })
vi.setConfig({ testTimeout: 60_000 })

vi.mock("../../data/backend", async () => ({ backend: (await import("../../testing/fakeBackend")).fake.backend }))

beforeEach(() => {
  changeLanguage("en")
  resetFake()
  answer(() => [])
})
afterEach(() => cleanup())

const NotesPanel = (p: SectionProps) => <SectionView type="note" {...p} />
const MailPanel = (p: SectionProps) => <SectionView type="mail" {...p} />

describe("empty cards", () => {
  it("become chips carrying their add buttons; mail carries only its folder button", async () => {
    mountSection(
      <>
        <NotesPanel home order={0} />
        <MailPanel home order={1} />
      </>,
    )
    await waitFor(() => expect(emptyChip("mail")).not.toBeNull())
    await waitFor(() => expect(emptyChip("note")).not.toBeNull())
    const labels = (type: string) =>
      [...emptyChip(type)!.querySelectorAll("[aria-label]")].map((b) => b.getAttribute("aria-label"))
    expect(labels("note")).toEqual(["New note", "New note folder"])
    expect(labels("mail")).toEqual(["New mail folder"])
    // chips follow the order of the cards
    expect([...document.querySelectorAll("[data-empty-chip]")].map((c) => c.getAttribute("data-empty-chip"))).toEqual([
      "note",
      "mail",
    ])
    // a click anywhere on the chip presses its first button
    fireEvent.click(emptyChip("note")!)
    await screen.findByRole("dialog", { name: "New note" })
  })

  it("a failed read keeps the spinner and makes no chip", async () => {
    answer((name) => {
      if (name === "list_my_notes") throw { message: "boom" }
      return []
    })
    mountSection(<NotesPanel home />)
    await waitFor(() => expect(fake.names()).toContain("list_my_notes"))
    await act(() => new Promise((r) => setTimeout(r, 50)))
    expect(emptyChip("note")).toBeNull()
    expect(document.querySelector('[data-section="note"] [role="progressbar"]')).not.toBeNull()
  })

  it("a section with rows is a card, not a chip", async () => {
    answer((name) => (name === "list_my_notes" ? [sectionRow("n1", "Plan")] : []))
    mountSection(<NotesPanel home />)
    await waitFor(() => expect(rowTitles()).toEqual(["Plan"]))
    expect(emptyChip("note")).toBeNull()
  })
})
