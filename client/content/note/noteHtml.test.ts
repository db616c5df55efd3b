import { describe, expect, it, vi } from "vitest"
vi.mock("../../data/backend", async () => ({ backend: (await import("../../testing/fakeBackend")).fake.backend }))
import { referencedIds } from "../../data/noteEmbeds"
import { roundTrip } from "./noteHtml"
import { isAllowedUri } from "./safeMarkup"

const ID = "0a1b2c3d-4e5f-4a6b-8c7d-8e9f0a1b2c3d"
const V = "11111111-2222-4333-8444-555555555555"
const LINK = 'target="_blank" rel="noopener noreferrer"'

describe("note HTML: what is stored comes back in the schema's own form", () => {
  it.each([
    ["empty note", "", "<p></p>"],
    ["paragraph", "<p>one</p>", "<p>one</p>"],
    ["headings 1 to 6", "<h1>a</h1><h6>f</h6>", "<h1>a</h1><h6>f</h6>"],
    ["blockquote", "<blockquote><p>q</p></blockquote>", "<blockquote><p>q</p></blockquote>"],
    ["bullet list", "<ul><li><p>a</p></li></ul>", "<ul><li><p>a</p></li></ul>"],
    ["ordered list from 1", "<ol><li><p>a</p></li></ol>", "<ol><li><p>a</p></li></ol>"],
    ["ordered list from 3", '<ol start="3"><li><p>a</p></li></ol>', '<ol start="3"><li><p>a</p></li></ol>'],
    [
      "code block with language",
      '<pre><code class="language-ts">x</code></pre>',
      '<pre><code class="language-ts">x</code></pre>',
    ],
    ["rule", "<hr>", "<hr>"],
    ["hard break", "<p>a<br>b</p>", "<p>a<br>b</p>"],
    [
      "marks",
      "<p><strong>b</strong><em>i</em><s>s</s><code>c</code></p>",
      "<p><strong>b</strong><em>i</em><s>s</s><code>c</code></p>",
    ],
    ["link", '<p><a href="https://example.com">x</a></p>', `<p><a ${LINK} href="https://example.com">x</a></p>`],
    ["mail link", '<p><a href="mailto:a@b.c">m</a></p>', `<p><a ${LINK} href="mailto:a@b.c">m</a></p>`],
    [
      "file picture with its own attributes",
      `<img src="" alt="p" title="t" data-file="${ID}" data-variant="${V}">`,
      `<img src="" alt="p" title="t" data-file="${ID}" data-variant="${V}">`,
    ],
    ["plain picture", '<img src="https://x.test/a.png">', '<img src="https://x.test/a.png">'],
    [
      "item reference",
      `<p>see <a data-item="${ID}" data-label="">old</a></p>`,
      `<p>see <a data-item="${ID}" data-label=""></a></p>`,
    ],
    [
      "file reference with variant and label",
      `<p><a data-item="${ID}" data-variant="${V}" data-label="r.pdf">r.pdf</a></p>`,
      `<p><a data-item="${ID}" data-variant="${V}" data-label="r.pdf">r.pdf</a></p>`,
    ],
    [
      "bare addresses are linked, text inside a link is left alone",
      '<p>www.x.test or <a href="https://y.test">www.z.test</a></p>',
      `<p><a ${LINK} href="https://www.x.test">www.x.test</a> or <a ${LINK} href="https://y.test">www.z.test</a></p>`,
    ],
    ["line breaks between blocks are layout, not text", "<p>a</p>\n<p>b</p>\n", "<p>a</p><p>b</p>"],
    [
      "reference that also has an address stays a reference",
      `<p><a href="javascript:alert(1)" data-item="${ID}" data-label="x">x</a></p>`,
      `<p><a data-item="${ID}" data-label="x">x</a></p>`,
    ],
  ])("%s", (_name, stored, written) => {
    expect(roundTrip(stored)).toBe(written)
  })
})

describe("note HTML: hostile input", () => {
  it.each([
    ["script", "<p>a</p><script>alert(1)</script>", "<p>a</p>"],
    [
      "event attribute",
      '<p onclick="x()">a</p><img src="https://x.test/a.png" onerror="x()">',
      '<p>a</p><img src="https://x.test/a.png">',
    ],
    ["javascript link", '<p><a href="javascript:alert(1)">x</a></p>', "<p>x</p>"],
    ["javascript link hidden by spaces and case", '<p><a href=" JaVa\tScRiPt:alert(1)">x</a></p>', "<p>x</p>"],
    ["data picture", '<img src="data:image/png;base64,AAAA">', "<p></p>"],
    ["data picture of a file", `<img src="data:image/png;base64,AAAA" data-file="${ID}">`, "<p></p>"],
    ["script picture", '<img src="javascript:alert(1)">', "<p></p>"],
    [
      "script address on a file picture",
      `<img src="javascript:alert(1)" data-file="${ID}" data-variant="${V}">`,
      `<img data-file="${ID}" data-variant="${V}">`,
    ],
    [
      "unknown elements keep only their text",
      '<p>a<span style="x"><font>b</font></span></p><table><tr><td>c</td></tr></table>',
      "<p>ab</p><p>c</p>",
    ],
    [
      "link attributes beyond the schema",
      '<p><a href="https://e.test" onclick="x()" style="x">y</a></p>',
      `<p><a ${LINK} href="https://e.test">y</a></p>`,
    ],
    ["data link", '<p><a href="data:text/html,x">x</a></p>', "<p>x</p>"],
    ["iframe and style", '<iframe src="https://x.test"></iframe><style>p{}</style><p>k</p>', "<p>k</p>"],
    ["foreign attributes", '<p style="color:red" data-x="1" id="i">k</p>', "<p>k</p>"],
    ["svg", "<svg><script>alert(1)</script></svg><p>k</p>", "<p>k</p>"],
    ["class that is no language", '<pre><code class="x y">c</code></pre>', "<pre><code>c</code></pre>"],
  ])("%s", (_name, stored, written) => {
    expect(roundTrip(stored)).toBe(written)
  })

  it("a note nested 10,000 levels deep keeps its text and does not hang", () => {
    for (const tag of ["div", "blockquote", "b"]) {
      const deep = `<${tag}>`.repeat(10_000) + "core" + `</${tag}>`.repeat(10_000)
      const t0 = performance.now()
      const out = roundTrip(deep)
      expect(out).toContain("core")
      expect(performance.now() - t0).toBeLessThan(10_000)
    }
  })
})

describe("allowed link addresses", () => {
  it.each([
    ["https://a.b", true],
    ["HTTP://a.b", true],
    ["ftps://a", true],
    ["tel:+4912345678", true],
    ["xmpp:a@b", true],
    ["/item/1", true],
    ["#top", true],
    ["relative/path:x", true],
    ["javascript:alert(1)", false],
    ["vbscript:x", false],
    ["data:text/html,x", false],
    ["file:///etc/passwd", false],
    ["java\nscript:x", false],
  ])("%s → %s", (uri, ok) => {
    expect(isAllowedUri(uri)).toBe(ok)
  })
})

describe("ids a body refers to", () => {
  it("takes pictures' files, then references; once each; never variants", () => {
    const other = "ABCDEF01-2345-4789-8bcd-ef0123456789"
    const html =
      `<p><a data-item="${other}" data-label="">x</a></p>` +
      `<img src="" data-file="${ID}" data-variant="${V}">` +
      `<p><a data-item="${ID}" data-variant="${V}" data-label="f">f</a></p>`
    expect(referencedIds(html)).toEqual([ID, other])
  })
})
