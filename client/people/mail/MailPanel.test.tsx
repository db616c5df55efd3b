import { act, cleanup, configure, fireEvent, screen, waitFor } from "@testing-library/react"
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest"
import { changeLanguage } from "../../i18n"
import { SectionView } from "../../items/sections/SectionView"
import { fake, resetFake } from "../../testing/fakeBackend"
import { answer, mountSection, rowTitles, sectionRow } from "../../testing/sectionFixtures"

configure({ asyncUtilTimeout: 10_000 })
vi.setConfig({ testTimeout: 60_000 })

vi.mock("../../data/backend", async () => ({ backend: (await import("../../testing/fakeBackend")).fake.backend }))

let mail: ReturnType<typeof sectionRow>[] = []

beforeEach(() => {
  changeLanguage("en")
  resetFake()
  mail = [sectionRow("m1", "Invoice", "mail")]
  answer((name) => (name === "list_my_mail_tree" ? mail : []))
})
afterEach(() => cleanup())

const treeReads = () => fake.callsOf("list_my_mail_tree").filter((b) => b.p_host === undefined).length
const mailChannels = () => fake.state.channels.filter((c) => c.name.startsWith("mail:"))

describe("the mail section hears of new mail", () => {
  it("reads again when an envelope arrives and on subscribing, and leaves the channel when closed", async () => {
    mountSection(<SectionView type="mail" />)
    await waitFor(() => expect(rowTitles()).toEqual(["Invoice"]))
    const [ch] = mailChannels()
    expect(ch.filters).toEqual([{ event: "INSERT", schema: "public", table: "mail_details" }])

    const before = treeReads()
    act(() => ch.onStatus?.("SUBSCRIBED"))
    await waitFor(() => expect(treeReads()).toBe(before + 1))

    mail = [sectionRow("m2", "Contract", "mail"), ...mail]
    act(() => ch.handlers[0]({ record: { item_id: "m2" } }))
    await waitFor(() => expect(rowTitles()).toContain("Contract"))

    cleanup()
    expect(ch.removed).toBe(true)
  })

  it("two open sections each get a channel of their own", async () => {
    mountSection(
      <>
        <SectionView type="mail" home />
        <SectionView type="mail" />
      </>,
    )
    await waitFor(() => expect(mailChannels()).toHaveLength(2))
    const [a, b] = mailChannels()
    expect(a.name).not.toBe(b.name)
  })

  it("a mail panel on an item page does not listen", async () => {
    mountSection(<SectionView type="mail" host={{ id: "p1", type: "project", name: "Budget" }} />)
    // Once the panel reads, its effects have run.
    await waitFor(() => expect(fake.names().length).toBeGreaterThan(0))
    expect(mailChannels()).toHaveLength(0)
  })
})

describe("the mail card", () => {
  it("lists the newest mail first and sorts by date or subject", async () => {
    const at = (row: ReturnType<typeof sectionRow>, created_at: string) => ({ ...row, created_at })
    mail = [
      at(sectionRow("m1", "Agenda", "mail"), "2026-03-01T10:00:00Z"),
      at(sectionRow("m2", "Budget", "mail"), "2026-03-03T10:00:00Z"),
      at(sectionRow("m3", "Contract", "mail"), "2026-03-02T10:00:00Z"),
    ]
    mountSection(<SectionView type="mail" />)
    await waitFor(() => expect(rowTitles()).toEqual(["Budget", "Contract", "Agenda"]))
    fireEvent.click(screen.getByRole("button", { name: "Filter and sort" }))
    const options = await screen.findAllByRole("menuitem")
    const labels = options.map((o) => o.textContent)
    expect(labels.filter((l) => l?.startsWith("By "))).toEqual(["By creation date", "By modified date", "By subject"])
    expect(options.find((o) => o.textContent === "By creation date")?.classList).toContain("Mui-selected")
    fireEvent.click(options.find((o) => o.textContent === "By subject")!)
    await waitFor(() => expect(rowTitles()).toEqual(["Contract", "Budget", "Agenda"]))
  })
})
