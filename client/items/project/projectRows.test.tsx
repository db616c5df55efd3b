import { cleanup, configure, waitFor } from "@testing-library/react"
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest"
import { changeLanguage } from "../../i18n"
import { fake, resetFake } from "../../testing/fakeBackend"
import { answer, mountSection, sectionRow } from "../../testing/sectionFixtures"
import { SectionView } from "../sections/SectionView"

configure({ asyncUtilTimeout: 10_000 })
vi.setConfig({ testTimeout: 60_000 })

vi.mock("../../data/backend", async () => ({ backend: (await import("../../testing/fakeBackend")).fake.backend }))

beforeEach(() => {
  changeLanguage("en")
  resetFake()
})
afterEach(() => cleanup())

const secondLine = (id: string) => document.querySelector(`[data-row="${id}"] [data-second-line]`)?.textContent ?? null

describe("project rows", () => {
  it("say their date range under the title, and nothing for a project without dates", async () => {
    answer((name) =>
      name === "list_my_projects"
        ? [
            sectionRow("p1", "House", "project"),
            sectionRow("p2", "Roof", "project"),
            sectionRow("p3", "Yard", "project"),
          ]
        : [],
    )
    fake.state.tables.project_details = [
      { item_id: "p1", start_date: "2027-02-01", end_date: "2027-03-15" },
      { item_id: "p2", start_date: null, end_date: "2027-03-15" },
      { item_id: "p3", start_date: null, end_date: null },
    ]
    mountSection(<SectionView type="project" />)
    await waitFor(() => expect(secondLine("p1")).toMatch(/^from \S+ to \S+$/))
    expect(secondLine("p2")).toMatch(/^until \S+$/)
    expect(secondLine("p3")).toBeNull()
    // One read of the dates for all the shown projects.
    expect(fake.state.tableCalls.filter((c) => c.table === "project_details")).toHaveLength(1)
  })

  it("draw the icon chosen for each, and the type's own icon for none or a name this client does not know", async () => {
    answer((name) =>
      name === "list_my_spaces"
        ? [
            { ...sectionRow("s1", "Home", "space"), icon: "family" },
            { ...sectionRow("s2", "Club", "space"), icon: null },
            { ...sectionRow("s3", "Odd", "space"), icon: "unicorn" },
          ]
        : [],
    )
    mountSection(<SectionView type="space" />)
    const drawn = (id: string) => document.querySelector(`[data-row="${id}"] .kv-icons svg`)
    await waitFor(() => expect(drawn("s1")?.getAttribute("data-icon")).toBe("family"))
    for (const id of ["s2", "s3"]) {
      expect(drawn(id)).not.toBeNull()
      expect(drawn(id)?.getAttribute("data-icon")).toBeNull()
    }
  })
})
