import type { SvgIconComponent } from "@mui/icons-material"
import ArrowDownwardOutlined from "@mui/icons-material/ArrowDownwardOutlined"
import ArrowUpwardOutlined from "@mui/icons-material/ArrowUpwardOutlined"
import AssignmentIndOutlined from "@mui/icons-material/AssignmentIndOutlined"
import AttachFileOutlined from "@mui/icons-material/AttachFileOutlined"
import EventAvailableOutlined from "@mui/icons-material/EventAvailableOutlined"
import FormatQuoteOutlined from "@mui/icons-material/FormatQuoteOutlined"
import LinkOutlined from "@mui/icons-material/LinkOutlined"
import LocalOfferOutlined from "@mui/icons-material/LocalOfferOutlined"
import PlaceOutlined from "@mui/icons-material/PlaceOutlined"
import SyncAltOutlined from "@mui/icons-material/SyncAltOutlined"
import { cleanup, render } from "@testing-library/react"
import { afterEach, beforeAll, describe, expect, it, vi } from "vitest"
import { changeLanguage } from "../../i18n"
import { RelationIcons, relationHoverKey, relationIcon } from "./RelationIcons"
import { relationList } from "./relationList"

vi.mock("../../data/backend", () => ({ backend: {} }))

beforeAll(() => changeLanguage("en"))
afterEach(cleanup)

// The row's side of its link to the page's item: "out" when the row is the
// from end (a note inside the project), "in" when it is the to end (the
// folder the project sits in, the note whose text embeds the page's item).
const cases: { kind: string | null; dir: "in" | "out" | null; key: string; text: string; icon: SvgIconComponent }[] = [
  { kind: "belongs_to", dir: "in", key: "misc.relation.contains", text: "contains ↓", icon: ArrowDownwardOutlined },
  { kind: "belongs_to", dir: "out", key: "misc.relation.within", text: "belongs to ↑", icon: ArrowUpwardOutlined },
  { kind: "connected_to", dir: "in", key: "misc.relation.connected", text: "connected ↔", icon: SyncAltOutlined },
  { kind: "connected_to", dir: "out", key: "misc.relation.connected", text: "connected ↔", icon: SyncAltOutlined },
  { kind: "located_at", dir: "in", key: "misc.relation.place", text: "place", icon: PlaceOutlined },
  { kind: "located_at", dir: "out", key: "misc.relation.place", text: "place", icon: PlaceOutlined },
  { kind: "attending", dir: "in", key: "misc.relation.attendee", text: "attendee", icon: EventAvailableOutlined },
  { kind: "attending", dir: "out", key: "misc.relation.attendee", text: "attendee", icon: EventAvailableOutlined },
  { kind: "attached_to", dir: "in", key: "misc.relation.attached", text: "attached", icon: AttachFileOutlined },
  { kind: "attached_to", dir: "out", key: "misc.relation.attached", text: "attached", icon: AttachFileOutlined },
  { kind: "assigned", dir: "in", key: "misc.relation.assignee", text: "assignee", icon: AssignmentIndOutlined },
  { kind: "assigned", dir: "out", key: "misc.relation.assignee", text: "assignee", icon: AssignmentIndOutlined },
  { kind: "tagged", dir: "in", key: "misc.relation.tagged", text: "with this tag", icon: LocalOfferOutlined },
  { kind: "tagged", dir: "out", key: "misc.relation.tagged", text: "with this tag", icon: LocalOfferOutlined },
  {
    kind: "embedded_in",
    dir: "in",
    key: "misc.relation.embedded",
    text: "embedded in text",
    icon: FormatQuoteOutlined,
  },
  {
    kind: "embedded_in",
    dir: "out",
    key: "misc.relation.embeddedHost",
    text: "embeds in text",
    icon: FormatQuoteOutlined,
  },
  { kind: "mentions", dir: "in", key: "misc.relation.other", text: "link", icon: LinkOutlined },
  { kind: "mentions", dir: "out", key: "misc.relation.other", text: "link", icon: LinkOutlined },
  { kind: "toString", dir: "out", key: "misc.relation.other", text: "link", icon: LinkOutlined },
  { kind: null, dir: null, key: "misc.relation.other", text: "link", icon: LinkOutlined },
]

describe("relation icons and their hover texts", () => {
  it.each(cases)("$kind $dir: $text", ({ kind, dir, key, text, icon }) => {
    expect(relationHoverKey(kind, dir)).toBe(key)
    expect(relationIcon(kind, dir)).toBe(icon)
    if (kind && dir) {
      const { container } = render(<RelationIcons relations={[{ kind, dir }]} />)
      expect(container.querySelector(`[data-relation="${kind}"]`)?.getAttribute("aria-label")).toBe(text)
    }
  })
})

describe("a panel row's icons", () => {
  const labels = (container: HTMLElement) =>
    [...container.querySelectorAll("[data-relation]")].map((e) => e.getAttribute("aria-label"))

  it("a note in the project and connected to it: both icons, in kind order, from the row's side", () => {
    const relations = relationList([{ kind: "connected_to", dir: "in" }], { rel_kind: "belongs_to", rel_dir: "out" })
    const { container } = render(<RelationIcons relations={relations} />)
    expect(labels(container)).toEqual(["belongs to ↑", "connected ↔"])
    expect(container.querySelector("[data-relations]")?.getAttribute("data-relations")).toBe("belongs_to connected_to")
  })

  it("the project's own container, as the tree read gives it", () => {
    const { container } = render(
      <RelationIcons relations={relationList(undefined, { rel_kind: "belongs_to", rel_dir: "in" })} />,
    )
    expect(labels(container)).toEqual(["contains ↓"])
  })

  it("nothing linked: no icons at all", () => {
    expect(render(<RelationIcons relations={[]} />).container.innerHTML).toBe("")
  })

  it("follows the interface language", () => {
    changeLanguage("ru")
    try {
      const { container } = render(<RelationIcons relations={[{ kind: "belongs_to", dir: "out" }]} />)
      expect(labels(container)).toEqual(["входит в ↑"])
    } finally {
      changeLanguage("en")
    }
  })
})
