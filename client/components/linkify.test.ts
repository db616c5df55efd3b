import { describe, expect, it } from "vitest"
import { linkifyHtml, linkifyText, type LinkRun } from "./linkify"

const txt = (text: string): LinkRun => ({ kind: "text", text })
const link = (text: string, href: string): LinkRun => ({ kind: "link", text, href })

describe("linkifyText", () => {
  const cases: [string, string, LinkRun[]][] = [
    ["empty text", "", []],
    ["plain text", "nothing to see", [txt("nothing to see")]],
    [
      "international phone grouped by spaces and hyphens",
      "call +7 916 123-45-67 now",
      [txt("call "), link("+7 916 123-45-67", "tel:+79161234567"), txt(" now")],
    ],
    ["seven digits with hyphens stay plain", "code 123-45-67 ok", [txt("code 123-45-67 ok")]],
    ["five digits stay plain", "room 12345", [txt("room 12345")]],
    ["plus and eight digits", "+12345678", [link("+12345678", "tel:+12345678")]],
    ["plus and seven digits stay plain", "+1234567", [txt("+1234567")]],
    // A number must begin with a digit or "+", so an opening bracket stays outside.
    ["ten digits without plus", "(495) 123-4567", [txt("("), link("495) 123-4567", "tel:4951234567")]],
    [
      "www. address ending a sentence",
      "See www.example.com.",
      [txt("See "), link("www.example.com", "https://www.example.com"), txt(".")],
    ],
    [
      "http address keeps its scheme; closing bracket not taken",
      "(https://ex.org/a?b=1)",
      [txt("("), link("https://ex.org/a?b=1", "https://ex.org/a?b=1"), txt(")")],
    ],
    [
      "address stops before < and quotes",
      `"http://ex.org/x"<b>`,
      [txt(`"`), link("http://ex.org/x", "http://ex.org/x"), txt(`"<b>`)],
    ],
    ["upper-case scheme is not an address", "HTTP://EX.ORG", [txt("HTTP://EX.ORG")]],
    [
      "e-mail",
      "write to a.b+c@ex-ample.co.uk!",
      [txt("write to "), link("a.b+c@ex-ample.co.uk", "mailto:a.b+c@ex-ample.co.uk"), txt("!")],
    ],
    ["rejected phone, then an e-mail after it", "123-4567 x@y.io", [txt("123-4567 "), link("x@y.io", "mailto:x@y.io")]],
    [
      "address wins over an e-mail inside it",
      "https://ex.org/u/a@b.com",
      [link("https://ex.org/u/a@b.com", "https://ex.org/u/a@b.com")],
    ],
    [
      "several links with text between",
      "www.a.io, b@c.de; +49 30 1234 5678",
      [
        link("www.a.io", "https://www.a.io"),
        txt(", "),
        link("b@c.de", "mailto:b@c.de"),
        txt("; "),
        link("+49 30 1234 5678", "tel:+493012345678"),
      ],
    ],
  ]
  it.each(cases)("%s", (_name, input, expected) => {
    expect(linkifyText(input)).toEqual(expected)
  })
})

describe("linkifyHtml", () => {
  const EXT = `target="_blank" rel="noopener noreferrer"`
  const cases: [string, string, string][] = [
    ["empty", "", ""],
    ["no trigger: returned exactly as given", "<P>Hello<br>world 12345</P>", "<P>Hello<br>world 12345</P>"],
    [
      "www. address in a paragraph",
      "<p>Visit www.example.com.</p>",
      `<p>Visit <a href="https://www.example.com" ${EXT}>www.example.com</a>.</p>`,
    ],
    [
      "text inside an existing link untouched",
      `<p><a href="https://x.org"><b>see https://y.org</b></a> and www.z.org</p>`,
      `<p><a href="https://x.org"><b>see https://y.org</b></a> and <a href="https://www.z.org" ${EXT}>www.z.org</a></p>`,
    ],
    ["e-mail gets no target", "<p>a@b.cd</p>", `<p><a href="mailto:a@b.cd">a@b.cd</a></p>`],
    ["phone with plus and eight digits", "<p>+12345678</p>", `<p><a href="tel:+12345678">+12345678</a></p>`],
    ["seven digits trigger but do not link", "<p>call 1234567</p>", "<p>call 1234567</p>"],
    [
      "attributes are not text",
      `<img alt="www.x.org" src="a.png"><p>@</p>`,
      `<img alt="www.x.org" src="a.png"><p>@</p>`,
    ],
    [
      "escaped markup in text stays escaped",
      "<p>&lt;img src=x onerror=alert(1)&gt; www.x.org</p>",
      `<p>&lt;img src=x onerror=alert(1)&gt; <a href="https://www.x.org" ${EXT}>www.x.org</a></p>`,
    ],
    ["plain text body without markup", "go to www.x.org", `go to <a href="https://www.x.org" ${EXT}>www.x.org</a>`],
  ]
  it.each(cases)("%s", (_name, input, expected) => {
    expect(linkifyHtml(input)).toBe(expected)
  })
})
