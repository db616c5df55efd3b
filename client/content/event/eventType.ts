// Events: a flat section with controls of its own.
import EventOutlined from "@mui/icons-material/EventOutlined"
import { lazy } from "react"
import { defineItemType } from "../../items/registry/itemType"
import { NameCreateDialog, treeRead } from "../../items/registry/rows"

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
    read: treeRead("list_my_events", { pattern: "all", own: "events", host: "eventsForHost" }),
  },
  page: { crumb: true, ownCard: true },
  Editor: lazy(() => import("./EventEditor")),
  CreateDialog: NameCreateDialog,
})
