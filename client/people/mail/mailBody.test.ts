import { describe, expect, it } from "vitest"
import { addressList, frameDocument, prepareMailBody, senderLine } from "./mailBody"

describe("prepareMailBody", () => {
  it("drops scripts, handlers and foreign markup, keeps links with their target", () => {
    const { html } = prepareMailBody(
      `<p onclick="x()">Hi<script>alert(1)</script></p><svg><circle/></svg><math><mi>x</mi></math>` +
        `<a href="https://example.org" target="_blank">site</a><a href="javascript:alert(1)">bad</a>` +
        `<iframe src="https://example.org"></iframe><form action="https://example.org"><input></form>`,
      false,
    )
    expect(html).not.toMatch(/script|onclick|svg|circle|math|iframe|javascript:|<form/i)
    expect(html).toContain(`<a href="https://example.org" target="_blank" rel="noopener noreferrer">site</a>`)
    expect(html).toContain("<p>Hi</p>")
  })

  it.each([
    ["a remote image", `<img src="https://tracker.example/p.gif">`, 1],
    ["a srcset", `<img srcset="https://tracker.example/p.gif 2x">`, 1],
    ["a style with a url", `<div style="background:url(https://tracker.example/p.gif)">x</div>`, 1],
    ["a background attribute", `<table background="https://tracker.example/p.gif"><tr><td>x</td></tr></table>`, 1],
    ["an inline image", `<img src="data:image/png;base64,iVBORw0KGgo=">`, 0],
  ])("holds back %s until allowed", (_, body, blocked) => {
    const held = prepareMailBody(body, false)
    expect(held.blocked).toBe(blocked)
    if (blocked > 0) expect(held.html).not.toContain("tracker.example")
    const allowed = prepareMailBody(body, true)
    expect(allowed.blocked).toBe(0)
    if (blocked > 0) expect(allowed.html).toContain("tracker.example")
  })

  it("lets the frame load images only as chosen and run no script", () => {
    expect(frameDocument("<p>x</p>", false, "#00f", "#000")).toMatch(/default-src 'none'; img-src data:;/)
    expect(frameDocument("<p>x</p>", true, "#00f", "#000")).toMatch(/img-src data: cid: https: http:;/)
  })
})

describe("envelope lines", () => {
  it.each([
    ["a@example.org", "Alice", "Alice <a@example.org>"],
    ["a@example.org", null, "a@example.org"],
  ])("sender %s with name %s", (address, name, line) => {
    expect(senderLine(address, name)).toBe(line)
  })

  it("joins recipients and ignores what is not a list of texts", () => {
    expect(addressList(["a@x.org", "b@x.org"])).toBe("a@x.org, b@x.org")
    expect(addressList(null)).toBe("")
    expect(addressList("a@x.org")).toBe("")
  })
})
