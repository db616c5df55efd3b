// Events end to end, seen from Tokyo: a weekly series kept in Madrid time
// across the spring clock change, one date moved, one cancelled and brought
// back, the series split; the month, week and day calendars; the event put
// into a project and a note attached; the calendar file out and back in; and
// input the backend or the recurrence engine must refuse, saving nothing.
import { readFileSync } from "node:fs"
import type { BrowserContext, Locator, Page } from "playwright-core"
import { afterAll, beforeAll, describe, expect, it, vi } from "vitest"
import { expandOccurrences, type EventException, type EventRow } from "../../client/content/event/recurrence"
import { signedInState, type Account } from "../sections/stack"
import { startWithUsers, type SignedInUsers } from "./signedInUsers"

const EVA: Account = { email: "eva.events@e2e.test", name: "Eva Events", password: "Eva-pass-1" }

vi.setConfig({ testTimeout: 240_000 })
const poll = <T>(read: () => Promise<T> | T) => expect.poll(read, { timeout: 30_000, interval: 200 })

let users: SignedInUsers
let tokyo: BrowserContext

beforeAll(async () => {
  users = await startWithUsers("e2e-events-dist", [EVA])
  tokyo = await users.stack.browser.newContext({
    viewport: { width: 1280, height: 900 },
    colorScheme: "light",
    timezoneId: "Asia/Tokyo",
    storageState: await signedInState(users.stack, EVA),
  })
}, 600_000)

afterAll(async () => {
  await tokyo?.close().catch(() => {})
  await users?.close()
})

// Mondays around next year's spring clock change in Madrid (the last Sunday
// of March): 10:00 in Madrid is 18:00 in Tokyo before it and 17:00 after it.
const DAY = 86_400_000
const Y = new Date().getUTCFullYear() + 1
const CHANGE = Date.UTC(Y, 2, 31) - new Date(Date.UTC(Y, 2, 31)).getUTCDay() * DAY
const dayFrom = (days: number) => new Date(CHANGE + days * DAY).toISOString().slice(0, 10)
const [M0, M1, TUE, M2, M3, M4, M5] = [-13, -6, -5, 1, 8, 15, 22].map(dayFrom)
const compact = (day: string) => day.replace(/-/g, "")
const FIRST = `${M0}T09:00:00.000Z`
const WINDOW: [number, number] = [Date.parse(`${Y}-03-01T00:00:00Z`), Date.parse(`${Y}-06-01T00:00:00Z`)]

interface RawEvent {
  id: string
  title: string | null
  starts_at: string | null
  ends_at: string | null
  location_text: string | null
  is_all_day: boolean | null
  timezone: string | null
  rrule: string | null
}
const rawEvents = (host?: string) =>
  users.call<RawEvent[]>(EVA, "list_my_events", { p_show_all: true, p_host: host ?? null })
/** Instants as the client writes them, whatever form the backend gives them in. */
const iso = (v: string | null) => (v === null ? null : new Date(v).toISOString())
const eventRows = async (host?: string) =>
  (await rawEvents(host)).map((r): EventRow => ({
    id: r.id,
    title: r.title,
    created_at: "",
    my_level: "owner",
    is_orphan: false,
    rel_kind: null,
    rel_dir: null,
    event_details: r.starts_at
      ? {
          starts_at: iso(r.starts_at),
          ends_at: iso(r.ends_at),
          location_text: r.location_text,
          is_all_day: !!r.is_all_day,
          timezone: r.timezone,
          rrule: r.rrule,
        }
      : null,
  }))
const exceptionsOf = async (ids: string[]): Promise<EventException[]> =>
  ids.length === 0
    ? []
    : (
        await users.call<
          {
            item_id: string
            original_start: string
            cancelled: boolean
            starts_at: string | null
            ends_at: string | null
            title: string | null
            location_text: string | null
          }[]
        >(EVA, "list_event_exceptions", { p_items: ids })
      ).map((x) => ({
        itemId: x.item_id,
        originalStart: iso(x.original_start)!,
        cancelled: x.cancelled,
        startsAt: iso(x.starts_at),
        endsAt: iso(x.ends_at),
        title: x.title,
        locationText: x.location_text,
      }))

/** Every occurrence of the user's events in the window as "title start–end", sorted. */
async function occurrencesNow(titlePrefix: string): Promise<string[]> {
  const rows = (await eventRows()).filter((r) => (r.title ?? "").startsWith(titlePrefix))
  const exceptions = await exceptionsOf(rows.filter((r) => r.event_details?.rrule).map((r) => r.id))
  return expandOccurrences(rows, WINDOW[0], WINDOW[1], { exceptions })
    .map((o) => `${o.title} ${o.event_details!.starts_at}–${o.event_details!.ends_at}`)
    .sort()
}

const occKey = (id: string, original: string) => `${id}#${original}`
const listRow = (page: Page, key: string) => page.locator(`[data-occ-row="${key}"]`)
/** The time column, with the narrow spaces some locales put before "PM" made plain. */
const timeOf = async (row: Locator) => (await row.getByTestId("occ-time").textContent())?.replace(/\s/g, " ")

async function occurrenceMenu(page: Page, key: string, entry: string) {
  await page.locator(`[data-occ="${key}"]`).first().click()
  await page.getByRole("menuitem", { name: entry }).click()
}

async function search(page: Page, text: string) {
  await page
    .getByPlaceholder(/search/i)
    .first()
    .fill(text)
}

describe("events", () => {
  let seriesId = ""

  it("keeps a weekly Madrid series in Madrid time for a viewer in Tokyo; moves, cancels, restores and splits dates", async () => {
    const page = await users.openAs(EVA, "/events", tokyo)
    await page.getByRole("button", { name: "New event" }).click()
    const dialog = page.getByRole("dialog").filter({ hasText: "New event" })
    await dialog.getByLabel("Name").fill("Madrid standup")
    // The clock fields are the viewer's: 18:00 in Tokyo.
    await dialog.getByTestId("create-start").fill(`${M0}T18:00`)
    expect(await dialog.getByTestId("create-end").inputValue()).toBe(`${M0}T19:00`)
    await dialog.getByLabel("In another time zone").check()
    const zone = dialog.getByRole("combobox", { name: "Event time zone" })
    await zone.fill("Europe/Madrid")
    await page.getByRole("option", { name: /^Europe\/Madrid · GMT\+1$/ }).click()
    await dialog.getByRole("combobox", { name: "Repeat" }).click()
    await page.getByRole("option", { name: "Weekly" }).click()
    await dialog.getByRole("button", { name: "Create" }).click()
    await dialog.waitFor({ state: "detached" })

    await poll(async () => (await eventRows()).find((r) => r.title === "Madrid standup")?.event_details).toEqual({
      starts_at: FIRST,
      ends_at: `${M0}T10:00:00.000Z`,
      location_text: null,
      is_all_day: false,
      timezone: "Europe/Madrid",
      rrule: "FREQ=WEEKLY;INTERVAL=1",
    })
    seriesId = (await eventRows()).find((r) => r.title === "Madrid standup")!.id
    const key = (iso: string) => occKey(seriesId, iso)

    // Tokyo sees 18:00 before the clock change and 17:00 after it, each with Madrid's offset.
    await search(page, "Madrid standup")
    await poll(() => timeOf(listRow(page, key(FIRST)))).toBe("6:00 PM – 7:00 PM · GMT+1")
    expect(await timeOf(listRow(page, key(`${M1}T09:00:00.000Z`)))).toBe("6:00 PM – 7:00 PM · GMT+1")
    expect(await timeOf(listRow(page, key(`${M2}T08:00:00.000Z`)))).toBe("5:00 PM – 6:00 PM · GMT+2")
    // The first date of a series offers no "this and following".
    await page.locator(`[data-occ="${key(FIRST)}"]`).click()
    await page.getByRole("menuitem", { name: "Edit this occurrence…" }).waitFor()
    expect(await page.getByRole("menuitem", { name: "Edit this and following…" }).count()).toBe(0)
    await page.keyboard.press("Escape")

    // Move the second Monday to Tuesday 20:00 Tokyo time.
    await occurrenceMenu(page, key(`${M1}T09:00:00.000Z`), "Edit this occurrence…")
    const occ = page.getByRole("dialog").filter({ hasText: "One occurrence of the series" })
    expect(await occ.getByTestId("occ-start").inputValue()).toBe(`${M1}T18:00`)
    await occ.getByTestId("occ-start").fill(`${TUE}T20:00`)
    await occ.getByTestId("occ-end").fill(`${TUE}T21:00`)
    await occ.getByRole("button", { name: "Save" }).click()
    await occ.waitFor({ state: "detached" })
    expect(new URL(page.url()).pathname).toBe("/events")
    await poll(() => exceptionsOf([seriesId])).toEqual([
      {
        itemId: seriesId,
        originalStart: `${M1}T09:00:00.000Z`,
        cancelled: false,
        startsAt: `${TUE}T11:00:00.000Z`,
        endsAt: `${TUE}T12:00:00.000Z`,
        title: null,
        locationText: null,
      },
    ])
    await poll(() => timeOf(listRow(page, key(`${M1}T09:00:00.000Z`)))).toBe("8:00 PM – 9:00 PM · GMT+1")

    // Cancel the fourth Monday: it leaves the list, and comes back from the event's occurrences panel.
    const fourth = key(`${M3}T08:00:00.000Z`)
    await occurrenceMenu(page, fourth, "Cancel this occurrence")
    await listRow(page, fourth).waitFor({ state: "detached" })
    expect((await exceptionsOf([seriesId])).find((x) => x.originalStart === `${M3}T08:00:00.000Z`)?.cancelled).toBe(
      true,
    )
    const item = await users.openAs(EVA, `/item/${seriesId}`, tokyo)
    await item.getByTestId("event-Start").filter({ hasText: "GMT+1" }).waitFor()
    const panel = item.getByTestId("occurrences-panel")
    await panel.getByRole("button", { name: "Occurrences" }).click()
    const cancelledRow = panel.locator(`[data-occurrence="${fourth}"]`)
    await cancelledRow.getByText("cancelled").waitFor()
    await panel
      .locator(`[data-occurrence="${key(`${M1}T09:00:00.000Z`)}"]`)
      .getByText("moved")
      .waitFor()
    await occurrenceMenu(item, fourth, "Restore this occurrence")
    await cancelledRow.getByText("cancelled").waitFor({ state: "detached" })
    expect((await exceptionsOf([seriesId])).map((x) => x.originalStart)).toEqual([`${M1}T09:00:00.000Z`])
    await item.close()
    await page.reload()
    await search(page, "Madrid standup")
    await listRow(page, fourth).waitFor()

    // Split at the fifth Monday: from there on the series is new, an hour later and renamed.
    await occurrenceMenu(page, key(`${M4}T08:00:00.000Z`), "Edit this and following…")
    const split = page.getByRole("dialog").filter({ hasText: "This and following occurrences" })
    await split.getByLabel("Name").fill("Madrid standup (late)")
    await split.getByTestId("occ-start").fill(`${M4}T18:00`)
    await split.getByTestId("occ-end").fill(`${M4}T19:00`)
    await split.getByRole("button", { name: "Save" }).click()
    await split.waitFor({ state: "detached" })
    await poll(async () => (await eventRows()).filter((r) => r.title?.startsWith("Madrid standup")).length).toBe(2)
    const rows = await eventRows()
    const old = rows.find((r) => r.id === seriesId)!
    const late = rows.find((r) => r.title === "Madrid standup (late)")!
    // One second before 10:00 on the fifth Monday, as Madrid's wall clock writes it.
    expect(old.event_details!.rrule).toBe(`FREQ=WEEKLY;INTERVAL=1;UNTIL=${compact(M4)}T095959Z`)
    expect(late.event_details).toMatchObject({
      starts_at: `${M4}T09:00:00.000Z`,
      ends_at: `${M4}T10:00:00.000Z`,
      timezone: "Europe/Madrid",
      rrule: "FREQ=WEEKLY;INTERVAL=1",
    })
    await poll(() => timeOf(listRow(page, occKey(late.id, `${M5}T09:00:00.000Z`)))).toBe("6:00 PM – 7:00 PM · GMT+2")
    expect(await listRow(page, key(`${M4}T08:00:00.000Z`)).count()).toBe(0)
    expect(await listRow(page, key(`${M3}T08:00:00.000Z`)).count()).toBe(1)

    // The calendars: March in the month grid, the moved date on its new day.
    await page.getByRole("combobox", { name: "View" }).click()
    await page.getByRole("option", { name: "Month" }).click()
    const calendar = page.getByTestId("events-calendar")
    while ((await calendar.getByTestId("calendar-title").textContent()) !== `March ${Y}`)
      await calendar.getByRole("button", { name: "Next" }).click()
    const cell = (day: string) => calendar.locator(`[data-cell="${day}"]`)
    await cell(`${M0}`)
      .locator(`[data-entry="${key(FIRST)}"]`)
      .waitFor()
    expect(await cell(`${M1}`).locator("[data-entry]").count()).toBe(0)
    await cell(`${TUE}`)
      .locator(`[data-entry="${key(`${M1}T09:00:00.000Z`)}"]`)
      .waitFor()
    await cell(`${M2}`)
      .locator(`[data-entry="${key(`${M2}T08:00:00.000Z`)}"]`)
      .waitFor()
    // A day number selects the day and lists it under the grid.
    await calendar.locator(`[data-day="${TUE}"]`).click()
    const selected = page.getByTestId("selected-day")
    await poll(() => timeOf(selected.locator(`[data-occ-row="${key(`${M1}T09:00:00.000Z`)}"]`))).toBe(
      "8:00 PM – 9:00 PM · GMT+1",
    )

    // The week of the clock change: Monday at 17:00 in Tokyo, drawn at that height.
    await page.getByRole("combobox", { name: "View" }).click()
    await page.getByRole("option", { name: "Week" }).click()
    while (!(await calendar.locator(`[data-column="${M2}"]`).count()))
      await calendar.getByRole("button", { name: "Next" }).click()
    const monday = calendar.locator(`[data-column="${M2}"]`)
    const entry = monday.locator(`[data-entry="${key(`${M2}T08:00:00.000Z`)}"]`)
    await entry.waitFor()
    const top = async (l: Locator) => (await l.boundingBox())!.y - (await monday.boundingBox())!.y
    const hour = (await monday.boundingBox())!.height / 24
    expect(Math.round((await top(entry)) / hour)).toBe(17)

    // The day view of that Tuesday holds only the moved date, at 20:00.
    await page.getByRole("combobox", { name: "View" }).click()
    await page.getByRole("option", { name: "Day" }).click()
    while ((await calendar.locator("[data-column]").getAttribute("data-column")) !== `${TUE}`) {
      const shown = (await calendar.locator("[data-column]").getAttribute("data-column"))!
      await calendar.getByRole("button", { name: shown < `${TUE}` ? "Next" : "Previous" }).click()
    }
    const day = calendar.locator(`[data-column="${TUE}"]`)
    const moved = day.locator("[data-entry]")
    await poll(() => moved.count()).toBe(1)
    expect(await moved.getAttribute("data-entry")).toBe(key(`${M1}T09:00:00.000Z`))
    expect(Math.round(((await moved.boundingBox())!.y - (await day.boundingBox())!.y) / hour)).toBe(20)
    await page.close()
  })

  it("puts the event into a project, attaches a note, and re-imports its calendar file with the same dates", async () => {
    const project = await users.call<string>(EVA, "create_item", {
      p_type: "project",
      p_title: "Spring plan",
      p_body: null,
    })
    const note = await users.call<string>(EVA, "create_item", { p_type: "note", p_title: "Agenda", p_body: null })
    const pick = async (host: string) => {
      const page = await users.openAs(EVA, `/item/${host}`, tokyo)
      await page.locator('[aria-label="Add event"]:visible').first().click()
      const dialog = page.getByTestId("add-to-dialog")
      await dialog
        .locator("[data-row]")
        .filter({ has: page.locator("[data-title]", { hasText: /^Madrid standup$/ }) })
        .first()
        .click()
      await dialog.waitFor({ state: "detached" })
      return page
    }
    const onProject = await pick(project)
    await poll(async () => (await eventRows(project)).map((r) => r.id)).toEqual([seriesId])
    await onProject.close()
    const onNote = await pick(note)
    await poll(async () => (await eventRows(note)).map((r) => r.id)).toEqual([seriesId])
    await onNote.close()
    const related = await users.call<{ id: string }[]>(EVA, "list_my_notes", { p_show_all: true, p_host: seriesId })
    expect(related.map((r) => r.id)).toContain(note)

    // Out as a file and back in: every date twice, the moved one moved in both.
    const before = await occurrencesNow("Madrid standup")
    expect(before).toContain(`Madrid standup ${TUE}T11:00:00.000Z–${TUE}T12:00:00.000Z`)
    const page = await users.openAs(EVA, "/events", tokyo)
    const [download] = await Promise.all([
      page.waitForEvent("download"),
      page.getByRole("button", { name: "Export calendar (.ics)" }).click(),
    ])
    const text = readFileSync(await download.path(), "utf8")
    expect(text).toContain(`RRULE:FREQ=WEEKLY;INTERVAL=1;UNTIL=${compact(M4)}T075959Z`)
    expect(text).toContain(`DTSTART;TZID=Europe/Madrid:${compact(M0)}T100000`)
    await page
      .getByTestId("ics-input")
      .setInputFiles({ name: "back.ics", mimeType: "text/calendar", buffer: Buffer.from(text) })
    await page.getByText("Imported 2 events").waitFor()
    await poll(() => occurrencesNow("Madrid standup")).toEqual([...before, ...before].sort())
    await page.close()
  })

  it("refuses an end before the start, a rule the engine cannot read and an unknown zone, saving nothing", async () => {
    const count = async () => (await rawEvents()).length
    const had = await count()
    const page = await users.openAs(EVA, "/events", tokyo)
    await page.getByRole("button", { name: "New event" }).click()
    const dialog = page.getByRole("dialog").filter({ hasText: "New event" })
    await dialog.getByLabel("Name").fill("Backwards")
    await dialog.getByTestId("create-start").fill(`${Y}-05-10T18:00`)
    await dialog.getByTestId("create-end").fill(`${Y}-05-10T17:00`)
    await dialog.getByRole("button", { name: "Create" }).click()
    await dialog.getByTestId("field-error").filter({ hasText: "the end is before the start" }).waitFor()
    await dialog.getByRole("button", { name: "Cancel" }).click()

    const bad = [
      "BEGIN:VCALENDAR",
      "VERSION:2.0",
      "BEGIN:VEVENT",
      "UID:bad-rule@test",
      `DTSTART:${Y}0510T090000Z`,
      "SUMMARY:Every nothing",
      "RRULE:FREQ=MONTHLY;BYSETPOS=0",
      "END:VEVENT",
      "BEGIN:VEVENT",
      "UID:bad-freq@test",
      `DTSTART:${Y}0510T090000Z`,
      "SUMMARY:Sometimes",
      "RRULE:FREQ=SOMETIMES",
      "END:VEVENT",
      "END:VCALENDAR",
      "",
    ].join("\r\n")
    await page
      .getByTestId("ics-input")
      .setInputFiles({ name: "bad.ics", mimeType: "text/calendar", buffer: Buffer.from(bad) })
    const toast = page.getByText(/^Imported 0; not imported:/)
    await toast.waitFor()
    expect(await toast.textContent()).toContain(
      "Every nothing: the repeat rule “FREQ=MONTHLY;BYSETPOS=0” cannot be read",
    )
    expect(await toast.textContent()).toContain("Sometimes: the repeat rule “FREQ=SOMETIMES” cannot be read")
    await expect(
      users.call(EVA, "create_event", {
        p_title: "Nowhere",
        p_starts_at: `${Y}-05-10T09:00:00Z`,
        p_ends_at: null,
        p_location_text: null,
        p_is_all_day: false,
        p_rrule: null,
        p_timezone: "Mars/Olympus_Mons",
      }),
    ).rejects.toThrow('unknown time zone "Mars/Olympus_Mons"')
    expect(await count()).toBe(had)
    await page.close()
  })
})
