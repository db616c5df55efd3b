// Places end to end against local fakes of the map services: an address
// found and picked, the pin dragged, a category chosen and saved; the lookup
// by address falling back and failing in the ways real services fail, with
// the point placed by hand; the place linked to an event and a contact.
import type { Locator, Page } from "playwright-core"
import { afterAll, beforeAll, describe, expect, it, vi } from "vitest"
import { startGeocoder, startTileServer, type FakeGeocoder, type FakeServer } from "../fakes/geoFakes"
import type { Account } from "../sections/stack"
import { startWithUsers, type SignedInUsers } from "./signedInUsers"

const PIA: Account = { email: "pia.places@e2e.test", name: "Pia Places", password: "Pia-pass-1" }

vi.setConfig({ testTimeout: 240_000 })
const poll = <T>(read: () => Promise<T> | T) => expect.poll(read, { timeout: 30_000, interval: 200 })

let users: SignedInUsers
let tiles: FakeServer
let geo: FakeGeocoder
const ids: Record<string, string> = {}

beforeAll(async () => {
  tiles = await startTileServer()
  geo = await startGeocoder()
  // The build reads the service addresses and the token from its environment.
  process.env.VITE_MAP_TILE_URL = tiles.url
  process.env.VITE_GEOCODER_URL = geo.url
  process.env.VITE_NOMINATIM_URL = geo.url
  process.env.VITE_GEOCODER_TOKEN = "pk.e2e-fixture"
  users = await startWithUsers("e2e-places-dist", [PIA])
  for (const title of ["Harbour café", "Backup spot"])
    ids[title] = await users.call<string>(PIA, "create_place", { p_title: title })
}, 600_000)

afterAll(async () => {
  await users?.close()
  await tiles?.close()
  await geo?.close()
})

interface Stored {
  lat: number | null
  lng: number | null
  address: string | null
  city: string | null
  country_code: string | null
  category: string | null
}
async function details(id: string): Promise<Stored> {
  const r = await users.clients[PIA.email]
    .from("place_details")
    .select("lat,lng,address,city,country_code,category")
    .eq("item_id", id)
    .single()
  if (r.error) throw r.error
  return r.data
}

const coords = (page: Page) => page.getByTestId("place-coords").textContent()

async function openForEditing(title: string): Promise<{ page: Page; alerts: string[] }> {
  const page = await users.openAs(PIA, `/item/${ids[title]}`)
  const alerts: string[] = []
  page.on("dialog", (d) => {
    alerts.push(d.message())
    void d.accept()
  })
  const editor = page.getByTestId("place-editor")
  await editor.getByRole("button", { name: "Edit" }).click()
  await editor.getByTestId("place-form").waitFor()
  await editor.getByTestId("place-map-panel").getByRole("button", { name: "Map" }).click()
  await editor.getByTestId("place-map").waitFor()
  return { page, alerts }
}

const centre = async (l: Locator) => {
  const b = (await l.boundingBox())!
  return { x: b.x + b.width / 2, y: b.y + b.height / 2, bottom: b.y + b.height }
}

describe("places", () => {
  it("finds an address, centres the map on the pin, drags it, chooses a category and saves", async () => {
    const { page } = await openForEditing("Harbour café")
    const address = page.getByRole("combobox", { name: "Address (search with suggestions)" })
    // Two characters ask for nothing; more bring the suggestions, the one without a point left out.
    await address.fill("Ca")
    await page.waitForTimeout(600)
    expect(geo.requests.filter((r) => r.startsWith("/search/geocode/v6/forward"))).toEqual([])
    await address.fill("Carrer Sot")
    const option = page.getByRole("option", { name: "Carrer Sot de Ses Pomeres 9, 17320 Tossa de Mar, Girona, Spain" })
    await option.click()
    expect(await page.getByRole("option").count()).toBe(0)
    await poll(() => coords(page)).toBe("41.71910, 2.93290")
    expect(await address.inputValue()).toBe("Carrer Sot de Ses Pomeres 9")
    expect(await page.getByLabel("City").inputValue()).toBe("Tossa de Mar")
    expect(await page.getByLabel("Country").inputValue()).toBe("Spain")
    const asked = geo.requests.find((r) => r.startsWith("/search/geocode/v6/forward"))!
    expect(new URL(asked, geo.url).searchParams.get("limit")).toBe("6")

    // The map centres on the pin at street zoom, its tiles from the tile server.
    const map = page.getByTestId("place-map")
    const pin = page.getByTestId("place-pin")
    await pin.waitFor()
    await poll(async () => {
      const [m, p] = [await centre(map), await centre(pin)]
      return Math.abs(m.x - p.x) < 3 && Math.abs(m.y - p.bottom) < 3
    }).toBe(true)
    await poll(() => tiles.requests.some((r) => /^\/1[3-8]\//.test(r))).toBe(true)
    await page.getByText("OpenStreetMap").first().waitFor()

    // Dragging the pin east and south moves the point that way.
    const from = await centre(pin)
    await page.mouse.move(from.x, from.y)
    await page.mouse.down()
    await page.mouse.move(from.x + 40, from.y + 20, { steps: 5 })
    await page.mouse.move(from.x + 80, from.y + 40, { steps: 5 })
    await page.mouse.up()
    await poll(async () => {
      const [lat, lng] = (await coords(page))!.split(", ").map(Number)
      return lat < 41.7191 && lng > 2.9329
    }).toBe(true)
    const dragged = (await coords(page))!

    await page.getByRole("combobox", { name: "Category" }).click()
    await page.getByRole("option", { name: "Restaurant" }).click()
    await page.getByTestId("place-editor").getByRole("button", { name: "Done" }).click()

    await poll(() => details(ids["Harbour café"])).toMatchObject({
      address: "Carrer Sot de Ses Pomeres 9",
      city: "Tossa de Mar",
      country_code: "ES",
      category: "restaurant",
    })
    const saved = await details(ids["Harbour café"])
    expect(`${saved.lat!.toFixed(5)}, ${saved.lng!.toFixed(5)}`).toBe(dragged)
    await page.getByTestId("place-category").filter({ hasText: "Restaurant" }).waitFor()
  })

  it("falls back from the exact address to the area, survives a service down, garbage and silence, and takes a point by hand", async () => {
    const { page, alerts } = await openForEditing("Backup spot")
    await page.getByRole("combobox", { name: "Address (search with suggestions)" }).fill("Carrer Inexistent 12b")
    await page.getByLabel("City").fill("Tossa de Mar")
    await page.getByLabel("Country").fill("Spain")
    const find = page.getByRole("button", { name: "Find by address" })

    await find.click()
    await poll(() => alerts.length).toBe(1)
    expect(alerts[0]).toBe(
      "Exact address not found — moved close to “Tossa de Mar, Spain”. Refine the point by clicking on the map.",
    )
    expect(
      geo.requests.filter((r) => r.startsWith("/search?")).map((r) => new URL(r, geo.url).searchParams.get("q")),
    ).toEqual([
      "Carrer Inexistent 12b, Tossa de Mar, Spain",
      "Carrer Inexistent, Tossa de Mar, Spain",
      "Tossa de Mar, Spain",
    ])
    await poll(() => coords(page)).toBe("41.72000, 2.93000")

    const failures: [FakeGeocoder["mode"], string][] = [
      ["garbage", "Geocoding unavailable: the service’s answer could not be read"],
      ["down", "Geocoding unavailable: no connection to the service"],
      ["slow", "Geocoding unavailable: no answer within 8 s"],
    ]
    for (const [mode, message] of failures) {
      geo.mode = mode
      const before = alerts.length
      await find.click()
      await poll(() => alerts.length).toBe(before + 1)
      expect(alerts[before]).toBe(message)
      await poll(() => find.isEnabled()).toBe(true)
    }

    // With the service still silent, a click on the map places the point and it is saved.
    geo.mode = "down"
    const m = await centre(page.getByTestId("place-map"))
    await page.mouse.click(m.x - 100, m.y - 60)
    await poll(async () => (await coords(page)) !== "41.72000, 2.93000").toBe(true)
    const placed = (await coords(page))!
    expect(await page.getByRole("combobox", { name: "Address (search with suggestions)" }).inputValue()).toBe(
      "Carrer Inexistent 12b",
    )
    await page.getByTestId("place-editor").getByRole("button", { name: "Done" }).click()
    await poll(async () => {
      const d = await details(ids["Backup spot"])
      return d.lat === null ? null : `${d.lat.toFixed(5)}, ${d.lng!.toFixed(5)}`
    }).toBe(placed)
    expect(await details(ids["Backup spot"])).toMatchObject({ address: "Carrer Inexistent 12b", country_code: null })
    geo.mode = "ok"

    // Out-of-range coordinates are refused with their reason, and nothing is kept.
    const moveTo = (lat: number, lng: number) =>
      users.call(PIA, "update_place", {
        ...Object.fromEntries(
          ["p_title", "p_address", "p_country_code", "p_city", "p_region", "p_postal", "p_category"].map((k) => [
            k,
            null,
          ]),
        ),
        p_id: ids["Backup spot"],
        p_expected_version: null,
        p_lat: lat,
        p_lng: lng,
      })
    await expect(moveTo(95, 10)).rejects.toThrow(/latitude must be between -90 and 90/)
    await expect(moveTo(10, -181)).rejects.toThrow(/longitude must be between -180 and 180/)
    const d = await details(ids["Backup spot"])
    expect(`${d.lat!.toFixed(5)}, ${d.lng!.toFixed(5)}`).toBe(placed)
  })

  it("links the place to an event and a contact from their pages; each shows in the other's panels", async () => {
    ids.event = await users.call<string>(PIA, "create_event", {
      p_title: "Harbour dinner",
      p_starts_at: "2027-06-01T19:00:00Z",
      p_ends_at: null,
      p_location_text: null,
      p_is_all_day: false,
      p_rrule: null,
      p_timezone: "UTC",
    })
    ids.contact = await users.call<string>(PIA, "create_contact", {
      p_title: "Marta Pujol",
      p_emails: null,
      p_phones: null,
      p_birthday: null,
      p_company: null,
      p_position: null,
    })
    const row = (scope: Locator, title: string) =>
      scope.locator("[data-row]").filter({ has: scope.page().locator("[data-title]", { hasText: title }) })
    for (const host of ["event", "contact"]) {
      const page = await users.openAs(PIA, `/item/${ids[host]}`)
      await page.getByRole("button", { name: "Add place" }).first().click()
      const dialog = page.getByTestId("add-to-dialog")
      await row(dialog, "Harbour café").click()
      await dialog.waitFor({ state: "detached" })
      await row(page.locator('[data-section="place"]'), "Harbour café").waitFor()
      await page.close()
    }
    const page = await users.openAs(PIA, `/item/${ids["Harbour café"]}`)
    await row(page.locator('[data-section="event"]'), "Harbour dinner").waitFor()
    await row(page.locator('[data-section="contact"]'), "Marta Pujol").waitFor()
  })

  it("makes a place in the New place dialog, filters the section by category and opens a place from the overview map", async () => {
    const page = await users.openAs(PIA, "/places")
    const alerts: string[] = []
    page.on("dialog", (d) => {
      alerts.push(d.message())
      void d.accept()
    })
    await page.getByRole("button", { name: "New place" }).first().click()
    const dialog = page.getByRole("dialog")
    await dialog.getByLabel("Place name").fill("Vic square")
    await dialog.getByRole("combobox", { name: "Address (search with suggestions)" }).fill("Plaça Major 1")
    await dialog.getByLabel("City").fill("Vic")
    await dialog.getByLabel("Country").fill("Spain")
    await dialog.getByRole("button", { name: "Find by address" }).click()
    await poll(() => dialog.getByTestId("place-coords").textContent()).toBe("41.93012, 2.25486")
    expect(alerts).toEqual([])
    await dialog.getByRole("combobox", { name: "Category" }).click()
    await page.getByRole("option", { name: "Park" }).click()
    await dialog.getByRole("button", { name: "Create" }).click()
    await dialog.waitFor({ state: "detached" })
    const rows = await users.call<{ id: string; title: string; lat: number | null; category: string | null }[]>(
      PIA,
      "list_my_places_tree",
      { p_show_all: false },
    )
    expect(rows.find((r) => r.title === "Vic square")).toMatchObject({ lat: 41.93012, category: "park" })

    const card = page.locator('[data-section="place"]')
    const row = (title: string) =>
      card.locator("[data-row]").filter({ has: page.locator("[data-title]", { hasText: title }) })
    await row("Vic square").locator('[data-coords="set"]').waitFor()
    const extra = await users.call<string>(PIA, "create_place", { p_title: "Nowhere yet" })
    await page.reload()
    await row("Nowhere yet").locator('[data-coords="unset"]').waitFor()
    expect(extra).toBeTruthy()

    // A category lists only its places.
    await card.getByRole("combobox", { name: "Category" }).click()
    await page.getByRole("option", { name: "Restaurant (1)" }).click()
    await poll(() => card.locator("[data-row]").count()).toBe(1)
    await row("Harbour café").waitFor()

    // The overview map shows that place; its popup leads to the place's page.
    await page.getByTestId("places-overview").getByRole("button", { name: "Map" }).click()
    await page.getByTestId("places-overview-map").locator(".leaflet-marker-icon").first().click()
    await page.locator(".leaflet-popup").getByRole("button", { name: "Harbour café" }).click()
    await page.waitForURL(`**/item/${ids["Harbour café"]}`)
    await page.getByTestId("place-editor").waitFor()
  })
})
