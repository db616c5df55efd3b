// Spaces: the widest containers; anything linked to one sits inside it.
import WorkspacesOutlined from "@mui/icons-material/WorkspacesOutlined"
import { lazy } from "react"
import { SpacesIcon } from "../../components/icons/SpacesIcon"
import { defineItemType } from "../registry/itemType"
import { belongsTo, disconnect, steps } from "../registry/plans"
import { BY_NAME, byDirection, panelTexts, tagHostRow, treeRead, unlinkByKind, untagFromHost } from "../registry/rows"

export const spaceType = defineItemType({
  code: "space",
  Icon: WorkspacesOutlined,
  nav: { route: "/spaces", labelKey: "sections.space", Icon: SpacesIcon },
  section: {
    folderType: null,
    shape: "forest",
    controls: "full",
    sorts: BY_NAME,
    defaultDir: "asc",
    emptyKey: "sec.common.empty",
    newFolderKey: null,
    createKey: "sec.spaces.createTitle",
    read: treeRead("list_my_spaces", { pattern: "all", own: "spacesForest", host: "spacesHost" }),
  },
  page: { crumb: true, ownCard: true },
  Editor: lazy(() => import("./SpaceEditor")),
  CreateDialog: lazy(() => import("./SpaceCreateDialog")),
  links: {
    attach: [
      { hosts: ["space"], plan: (c) => steps(belongsTo(c.item.id, c.host.id)) },
      tagHostRow(),
      { hosts: "any", plan: (c) => steps(belongsTo(c.host.id, c.item.id)) },
    ],
    unlink: (c, rel) => {
      const H = c.host.id
      const P = c.item.id
      if (rel.kind === "connected_to") return steps(disconnect(H, P))
      if (c.host.type === "tag") return untagFromHost(c)
      if (rel.kind === "belongs_to") return byDirection(P, H, rel)
      return unlinkByKind(P, H, rel.kind)
    },
    texts: panelTexts("spaces", "addTitle", "thisSpace"),
  },
})
