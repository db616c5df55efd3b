// Tags: named marks on items; an item's tags are read by name.
import LocalOfferOutlined from "@mui/icons-material/LocalOfferOutlined"
import SellOutlined from "@mui/icons-material/SellOutlined"
import { lazy } from "react"
import type { TreeRow } from "../../data/trees"
import { defineItemType } from "../registry/itemType"
import { dropAction, steps, tagItem, tagName, untagItem } from "../registry/plans"
import { BY_NAME } from "../registry/rows"

/** Tags carry their name as the title. */
function tagRow(raw: Record<string, unknown>): TreeRow {
  const r = raw as unknown as TreeRow & { name?: string | null }
  return { ...r, title: r.title ?? r.name ?? null, item_type: r.item_type ?? "tag" }
}

export const tagType = defineItemType({
  code: "tag",
  Icon: LocalOfferOutlined,
  nav: { route: "/tags", labelKey: "sections.tag", Icon: SellOutlined },
  section: {
    folderType: null,
    shape: "flat",
    controls: "tags",
    sorts: BY_NAME,
    defaultDir: "asc",
    emptyKey: "sec.common.empty",
    newFolderKey: null,
    createKey: "sec.tags.addTitle",
    read: {
      rpc: "list_tags",
      hostRpc: "item_tags_of",
      keys: { pattern: "plain", own: "tags", host: "tags" },
      params: (_showAll, host) => (host === undefined ? {} : { p_item: host }),
      toRow: tagRow,
      alsoStale: [["tagCounts"]],
    },
  },
  // A tag shows only its panels; the header renames and hides it.
  page: { crumb: false, ownCard: false },
  CreateDialog: lazy(() => import("./TagCreateDialog")),
  links: {
    attach: [
      {
        hosts: "any",
        plan: (c) => {
          const name = tagName(c.item.title)
          return name ? steps(tagItem(c.host.id, name)) : null
        },
      },
    ],
    unlink: (c) => {
      const name = tagName(c.item.title)
      return name ? steps(untagItem(c.host.id, name)) : null
    },
    texts: null,
  },
  drops: [
    // A tag onto anything but a tag: the item gets that tag, found by its name.
    {
      rank: 5,
      sources: ["tag"],
      targets: "any",
      plan: (s, g) => {
        if (g.type === "tag") return null
        // A tag without a name would tag the item with an empty name, not with this tag.
        if (s.title.trim() === "") return []
        return dropAction("misc.dnd.tag", { src: s.title, tgt: g.title }, tagItem(g.id, s.title))
      },
    },
  ],
})
