// Projects end to end: a project made with its dates in the section's dialog,
// a sub-project inside it, and each listed on the other's page on its side of
// the divider (the parent above, the sub-project below). A space made with
// its kind and icon. A real local backend, the client built against it, Chromium.
import type { Locator, Page } from "playwright-core"
import { afterAll, beforeAll, describe, expect, it, vi } from "vitest"
import { startWithUsers, type SignedInUsers } from "./signedInUsers"
import type { Account } from "../sections/stack"

const PIA: Account = { email: "pia.projects@e2e.test", name: "Pia Projects", password: "Pia-pass-1" }

vi.setConfig({ testTimeout: 240_000 })
const poll = <T>(read: () => Promise<T> | T) => expect.poll(read, { timeout: 30_000, interval: 200 })

let users: SignedInUsers

beforeAll(async () => {
  users = await startWithUsers("e2e-projects-dist", [PIA])
}, 600_000)

afterAll(async () => {
  await users?.close()
})

/** The id of Pia's project or space of that title, once it exists. */
async function idOf(type: string, title: string): Promise<string> {
  const rpc = type === "project" ? "list_my_projects" : "list_my_spaces"
  let id: string | undefined
  await poll(async () => {
    const rows = await users.call<{ id: string; title: string }[]>(PIA, rpc, { p_show_all: false })
    id = rows.find((r) => r.title === title)?.id
    return id !== undefined
  }).toBe(true)
  return id!
}

/** Picks a day of the shown month in the date field whose picker button is the nth of the dialog. */
async function pickDay(page: Page, scope: Locator, nth: number, day: string) {
  await scope
    .getByRole("button", { name: /choose date/i })
    .nth(nth)
    .click()
  const picker = page
    .getByRole("dialog")
    .filter({ has: page.getByRole("gridcell") })
    .last()
  await picker.getByRole("gridcell", { name: day, exact: true }).click()
  // A picker closes with a transition: the next field's must not meet it.
  await page.waitForFunction(() => document.querySelectorAll('[role="gridcell"]').length === 0)
}

/** Where the card's rows stand against its divider: "up" before it, "down" after it or without one. */
async function sides(card: Locator): Promise<Record<string, "up" | "down">> {
  return card.evaluate((el) => {
    const hr = el.querySelector("hr")
    const out: Record<string, "up" | "down"> = {}
    for (const row of el.querySelectorAll<HTMLElement>("[data-row]")) {
      const before = hr !== null && (row.compareDocumentPosition(hr) & Node.DOCUMENT_POSITION_FOLLOWING) !== 0
      out[row.dataset.row!] = before ? "up" : "down"
    }
    return out
  })
}

describe("projects and spaces", () => {
  it("makes a project with dates and a sub-project; each page lists the other on its side", async () => {
    const page = await users.openAs(PIA, "/projects")
    await page.getByRole("button", { name: "New project" }).first().click()
    let dialog = page.getByRole("dialog")
    await dialog.getByLabel("Name").fill("House")
    await pickDay(page, dialog, 0, "10")
    await pickDay(page, dialog, 1, "20")
    await dialog.getByRole("button", { name: "Add" }).click()
    await dialog.waitFor({ state: "detached" })
    const house = await idOf("project", "House")
    const dates = await users.clients[PIA.email]
      .from("project_details")
      .select("start_date,end_date")
      .eq("item_id", house)
    expect(dates.data?.[0]?.start_date?.slice(8)).toBe("10")
    expect(dates.data?.[0]?.end_date?.slice(8)).toBe("20")

    // A project without dates stores none; it goes inside the first one.
    await page.getByRole("button", { name: "New project" }).first().click()
    dialog = page.getByRole("dialog")
    await dialog.getByLabel("Name").fill("Roof")
    await dialog.getByLabel("Name").press("Enter")
    await dialog.waitFor({ state: "detached" })
    const roof = await idOf("project", "Roof")
    await users.call(PIA, "add_belongs_to", { p_item: roof, p_container: house })

    // The parent's page: its dates under the title, the sub-project below (no divider above it).
    await page.goto(`${users.stack.web.url}/item/${house}`)
    await page
      .getByTestId("project-dates")
      .getByText(/^Start: /)
      .waitFor()
    await page
      .getByTestId("project-dates")
      .getByText(/^End: /)
      .waitFor()
    const houseCard = page.getByTestId("item-panels").locator('[data-section="project"]')
    await houseCard.locator(`[data-row="${roof}"]`).waitFor()
    expect(await sides(houseCard)).toEqual({ [roof]: "down" })

    // The sub-project's page lists the parent above the divider.
    await page.goto(`${users.stack.web.url}/item/${roof}`)
    const roofCard = page.getByTestId("item-panels").locator('[data-section="project"]')
    await roofCard.locator(`[data-row="${house}"]`).waitFor()
    expect(await sides(roofCard)).toEqual({ [house]: "up" })
    await expect(
      page
        .getByTestId("project-dates")
        .getByText(/^Start: /)
        .count(),
    ).resolves.toBe(0)

    // Dates edited on the page: a start after the end pulls the end along.
    await page.goto(`${users.stack.web.url}/item/${house}`)
    const datesBox = page.getByTestId("project-dates")
    await datesBox.getByRole("button", { name: "Edit dates" }).click()
    await pickDay(page, datesBox, 0, "25")
    await poll(async () => {
      const r = await users.clients[PIA.email]
        .from("project_details")
        .select("start_date,end_date")
        .eq("item_id", house)
      return [r.data?.[0]?.start_date?.slice(8), r.data?.[0]?.end_date?.slice(8)]
    }).toEqual(["25", "25"])
  })

  it("makes a space from its dialog, kind and icon chosen, and changes the icon on its page", async () => {
    const page = await users.openAs(PIA, "/spaces")
    await page.getByRole("button", { name: "New space" }).first().click()
    const dialog = page.getByRole("dialog")
    await dialog.getByLabel("Name").fill("Choir")
    await dialog.getByTestId("space-kind").click()
    await page.getByRole("option", { name: "Community" }).click()
    await dialog.getByRole("radio", { name: "Music" }).click()
    await dialog.getByRole("button", { name: "Add" }).click()
    await dialog.waitFor({ state: "detached" })
    const choir = await idOf("space", "Choir")
    const iconIn = (where: Locator) => where.locator("svg[data-icon]").first().getAttribute("data-icon")
    await poll(() => iconIn(page.locator(`[data-row="${choir}"]`))).toBe("music")

    // The page shows the space as made, with its icon; an editor picks another from it.
    await page.goto(`${users.stack.web.url}/item/${choir}`)
    await page.getByTestId("item-title").getByText("Choir").waitFor()
    const titleCard = page.getByTestId("title-editor")
    await poll(() => iconIn(titleCard)).toBe("music")
    await titleCard.getByRole("button", { name: "Choose icon" }).click()
    await page.getByRole("radio", { name: "Home" }).click()
    await poll(() => iconIn(titleCard)).toBe("home")
    await poll(
      async () =>
        (await users.clients[PIA.email].from("space_details").select("icon").eq("item_id", choir)).data?.[0]?.icon,
    ).toBe("home")
  })
})
