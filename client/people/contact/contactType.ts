// People: contact cards, made into items when they are first linked.
import PeopleAltOutlined from "@mui/icons-material/PeopleAltOutlined"
import PersonOutlined from "@mui/icons-material/PersonOutlined"
import { lazy } from "react"
import { defineItemType } from "../../items/registry/itemType"
import {
  belongsTo,
  connect,
  disconnect,
  dropAction,
  ensureContact,
  linkPlace,
  step,
  steps,
  tagItem,
  type DragItem,
} from "../../items/registry/plans"
import { BY_NAME, byDirection, treeRead, untagFromHost } from "../../items/registry/rows"

const invite = (contact: DragItem, event: DragItem) =>
  dropAction(
    "misc.dnd.invite",
    { contact: contact.title, event: event.title },
    ensureContact(contact.id),
    step("add_attendee", { p_event: event.id, p_contact: contact.id }),
  )

export const contactType = defineItemType({
  code: "contact",
  Icon: PersonOutlined,
  nav: { route: "/contacts", labelKey: "sections.contact", Icon: PeopleAltOutlined },
  section: {
    folderType: "contact_folder",
    shape: "folders",
    controls: "full",
    sorts: BY_NAME,
    defaultDir: "asc",
    emptyKey: "sec.common.empty",
    newFolderKey: "sec.people.newFolder",
    createKey: "sec.people.createTitle",
    read: treeRead("list_my_contacts_tree", { pattern: "flag", own: "contactTree", host: "contactTreeForHost" }, [
      ["items", "contact"],
    ]),
  },
  page: { crumb: true, ownCard: true },
  Editor: lazy(() => import("./ContactEditor")),
  CreateDialog: lazy(() => import("./ContactCreateDialog")),
  links: {
    attach: [
      { hosts: ["contact"], plan: () => null },
      {
        hosts: ["event"],
        plan: (c) =>
          steps(ensureContact(c.item.id), step("add_attendee", { p_event: c.host.id, p_contact: c.item.id })),
      },
      { hosts: ["place"], plan: (c) => steps(ensureContact(c.item.id), linkPlace(c.item.id, c.host.id)) },
      { hosts: ["contact_folder"], plan: (c) => steps(ensureContact(c.item.id), belongsTo(c.item.id, c.host.id)) },
      {
        hosts: ["tag"],
        plan: (c) => (c.hostTag ? steps(ensureContact(c.item.id), tagItem(c.item.id, c.hostTag)) : null),
      },
      { hosts: "any", plan: (c) => steps(ensureContact(c.item.id), connect(c.host.id, c.item.id)) },
    ],
    unlink: (c, rel) => {
      const H = c.host.id
      const P = c.item.id
      switch (rel.kind) {
        case "attending":
          return steps(step("remove_attendee", { p_event: H, p_contact: P }))
        case "located_at":
        case "belongs_to":
          return byDirection(P, H, rel)
        case "tagged":
          return c.host.type === "tag" ? untagFromHost(c) : steps(disconnect(H, P))
        default:
          return steps(disconnect(H, P))
      }
    },
    texts: {
      add: "sec.people.addTitle",
      addTo: "sec.people.addTo",
      unlinkTitle: "common.remove",
      unlinkConfirm: "sec.people.unlinkConfirm",
      fallback: "sec.people.noNamePerson",
      unlinkButton: "common.remove",
    },
  },
  drops: [
    {
      rank: 7,
      sources: ["contact"],
      targets: ["task"],
      plan: (s, g) =>
        dropAction("misc.dnd.addToTask", { src: s.title, tgt: g.title }, ensureContact(s.id), belongsTo(s.id, g.id)),
    },
    // A person and an event, either way round.
    { rank: 8, sources: ["contact"], targets: ["event"], plan: (s, g) => invite(s, g) },
    { rank: 8, sources: ["event"], targets: ["contact"], plan: (s, g) => invite(g, s) },
    {
      rank: 9,
      sources: ["contact"],
      targets: ["project", "space"],
      plan: (s, g) =>
        dropAction(
          g.type === "project" ? "misc.dnd.addToProject" : "misc.dnd.addToSpace",
          { src: s.title, tgt: g.title },
          ensureContact(s.id),
          belongsTo(s.id, g.id),
        ),
    },
  ],
})
