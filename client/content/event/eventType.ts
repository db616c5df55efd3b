// Events: a section page of their own (list and calendars), the editor with
// the repeat rule, and the events panel of other items' pages.
import EventOutlined from "@mui/icons-material/EventOutlined"
import { lazy } from "react"
import { defineItemType, type LinkContext } from "../../items/registry/itemType"
import { belongsTo, connect, disconnect, linkPlace, step, steps, tagItem } from "../../items/registry/plans"
import { NameCreateDialog, panelTexts, treeRead, untagFromHost } from "../../items/registry/rows"
import type { RowRelation } from "../../items/links/relationList"

function unlinkEvent(c: LinkContext, rel: RowRelation) {
  const H = c.host.id
  const E = c.item.id
  if (rel.kind === "connected_to") return steps(disconnect(H, E))
  switch (c.host.type) {
    case "project":
    case "space":
      return steps(step("remove_belongs_to", { p_item: E, p_container: H }))
    case "place":
      return steps(step("unlink_place", { p_item: E, p_place: H }))
    case "contact":
      return steps(step("remove_attendee", { p_event: E, p_contact: H }))
    case "task":
      return steps(disconnect(H, E))
    case "note":
      return steps(step("detach_file", { p_file: H, p_item: E }))
    case "tag":
      return untagFromHost(c)
    default:
      return null
  }
}

export const eventType = defineItemType({
  code: "event",
  Icon: EventOutlined,
  nav: { route: "/events", labelKey: "sections.event", Icon: EventOutlined },
  section: {
    folderType: null,
    shape: "flat",
    controls: "events",
    sorts: [],
    defaultDir: "asc",
    emptyKey: "sec.common.empty",
    newFolderKey: null,
    createKey: "sec.events.createTitle",
    read: treeRead("list_my_events", { pattern: "all", own: "events", host: "eventsForHost" }, [["eventRows"]]),
  },
  page: { crumb: true, ownCard: true },
  Editor: lazy(() => import("./EventEditor")),
  CreateDialog: NameCreateDialog,
  links: {
    attach: [
      { hosts: ["project", "space"], plan: (c) => steps(belongsTo(c.item.id, c.host.id)) },
      { hosts: ["place"], plan: (c) => steps(linkPlace(c.item.id, c.host.id)) },
      { hosts: ["contact"], plan: (c) => steps(step("add_attendee", { p_event: c.item.id, p_contact: c.host.id })) },
      { hosts: ["note"], plan: (c) => steps(step("attach_note", { p_note: c.host.id, p_item: c.item.id })) },
      { hosts: ["tag"], plan: (c) => (c.hostTag ? steps(tagItem(c.item.id, c.hostTag)) : null) },
      { hosts: ["event"], plan: () => null },
      { hosts: "any", plan: (c) => steps(connect(c.host.id, c.item.id)) },
    ],
    unlink: unlinkEvent,
    texts: panelTexts("events", "addTitle", "thisEvent"),
  },
})
