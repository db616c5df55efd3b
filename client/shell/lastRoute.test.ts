import { afterEach, describe, expect, it } from "vitest"
import { isStartPath, readLastRoute, routeToRestore, writeLastRoute } from "./lastRoute"

afterEach(() => localStorage.clear())

describe("start paths", () => {
  it.each<[string, boolean]>([
    ["/", true],
    ["/?lang=en", true],
    ["/index.html", true],
    ["/index.html?lang=ru", true],
    ["/notes", false],
    ["/item/index.html", false],
    ["/index.htm", false],
  ])("%s → %s", (path, start) => {
    expect(isStartPath(path)).toBe(start)
  })
})

describe("the route restored at start", () => {
  it.each<[string, string, string | null, string | null]>([
    ["home goes to the stored page", "/", "/item/abc?tab=files", "/item/abc?tab=files"],
    ["the boot page's address counts as home", "/index.html", "/notes", "/notes"],
    ["a deep link stays", "/tasks", "/notes", null],
    ["nothing stored", "/index.html", null, null],
    ["a stored home", "/", "/", null],
    ["a stored boot-page address is home too", "/", "/index.html", null],
  ])("%s", (_name, current, stored, target) => {
    expect(routeToRestore(current, stored)).toBe(target)
  })
})

describe("stored routes", () => {
  it("keep in-app addresses and never the boot page's own", () => {
    writeLastRoute("u1", "/notes?q=1")
    writeLastRoute("u1", "/index.html")
    expect(readLastRoute("u1")).toBe("/notes?q=1")
    writeLastRoute("u2", "//elsewhere.example/x")
    expect(readLastRoute("u2")).toBeNull()
  })
})
