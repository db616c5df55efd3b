// Leaving the application: outside addresses and downloads, in a browser and
// inside the mobile app (a stand-in bridge on the window).
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest"
import { downloadUrl } from "./downloadUrl"
import { documentName } from "./mobileFiles"
import { openExternal } from "./openExternal"

type Plugins = Record<string, Record<string, (o?: unknown) => unknown>>
const win = window as unknown as { Capacitor?: { Plugins: Plugins }; androidBridge?: unknown }

function inWrapper(plugins: Plugins) {
  win.androidBridge = {}
  win.Capacitor = { Plugins: plugins }
}

let open: ReturnType<typeof vi.spyOn>
beforeEach(() => {
  open = vi.spyOn(window, "open").mockImplementation(() => null)
})
afterEach(() => {
  delete win.Capacitor
  delete win.androidBridge
  vi.restoreAllMocks()
  vi.unstubAllGlobals()
})

describe("openExternal", () => {
  it("a browser opens a new window without an opener", () => {
    openExternal("https://example.com/a")
    expect(open).toHaveBeenCalledWith("https://example.com/a", "_blank", "noopener,noreferrer")
  })

  it("the mobile app opens the in-app browser and not window.open", async () => {
    const browserOpen = vi.fn(() => Promise.resolve())
    inWrapper({ Browser: { open: browserOpen } })
    openExternal("https://example.com/b")
    await vi.waitFor(() => expect(browserOpen).toHaveBeenCalledWith({ url: "https://example.com/b" }))
    expect(open).not.toHaveBeenCalled()
  })

  it("without a working in-app browser the mobile app falls back to window.open", async () => {
    inWrapper({ Browser: { open: () => Promise.reject(new Error("not installed")) } })
    openExternal("https://example.com/c")
    await vi.waitFor(() => expect(open).toHaveBeenCalledWith("https://example.com/c", "_blank", "noopener,noreferrer"))
  })
})

describe("downloadUrl", () => {
  const bytes = new Uint8Array([0x25, 0x50, 0x44, 0x46, 0x00, 0xff])
  beforeEach(() => {
    vi.stubGlobal(
      "fetch",
      vi.fn((url: string) =>
        Promise.resolve(url.endsWith("/missing") ? new Response("no", { status: 404 }) : new Response(bytes)),
      ),
    )
  })

  it("the mobile app writes the content, Base64, into Documents under a safe name", async () => {
    const writeFile = vi.fn((_o?: unknown) => Promise.resolve({ uri: "file:///Documents/x" }))
    inWrapper({ Filesystem: { writeFile } })
    await downloadUrl("https://store.test/obj", "../../reports/q1.pdf")
    expect(writeFile).toHaveBeenCalledWith({
      path: "_.._reports_q1.pdf",
      data: btoa(String.fromCharCode(...bytes)),
      directory: "DOCUMENTS",
      recursive: true,
    })
  })

  it("a failed write in the mobile app is reported to the caller", async () => {
    inWrapper({ Filesystem: { writeFile: () => Promise.reject(new Error("disk full")) } })
    await expect(downloadUrl("https://store.test/obj", "a.pdf")).rejects.toThrow("disk full")
  })

  it("a browser downloads through a link and releases the object address after a second", async () => {
    vi.useFakeTimers({ toFake: ["setTimeout"] })
    const create = vi.fn(() => "blob:obj")
    const revoke = vi.fn()
    vi.stubGlobal("URL", Object.assign(URL, { createObjectURL: create, revokeObjectURL: revoke }))
    const clicked: { download: string; href: string }[] = []
    vi.spyOn(HTMLAnchorElement.prototype, "click").mockImplementation(function (this: HTMLAnchorElement) {
      clicked.push({ download: this.download, href: this.href })
    })
    await downloadUrl("https://store.test/obj", "a.pdf")
    expect(clicked).toEqual([{ download: "a.pdf", href: "blob:obj" }])
    expect(revoke).not.toHaveBeenCalled()
    vi.advanceTimersByTime(1000)
    expect(revoke).toHaveBeenCalledWith("blob:obj")
    vi.useRealTimers()
  })

  it("a failed fetch is reported", async () => {
    await expect(downloadUrl("https://store.test/missing", "a.pdf")).rejects.toThrow("404")
  })

  const names: [string, string][] = [
    ["report.pdf", "report.pdf"],
    ["a/b\\c.txt", "a_b_c.txt"],
    ["..", "file"],
    ["../secret", "_secret"],
    [".hidden", "hidden"],
    ["line\nbreak.txt", "linebreak.txt"],
    ["   ", "file"],
  ]
  it.each(names)("the stored name of %j is %j", (name, stored) => {
    expect(documentName(name)).toBe(stored)
  })
})
