// Projects: a forest that holds items of most types.
import AccountTreeOutlined from "@mui/icons-material/AccountTreeOutlined"
import ArchitectureOutlined from "@mui/icons-material/ArchitectureOutlined"
import { lazy } from "react"
import { defineItemType } from "../registry/itemType"
import { belongsTo, connect, disconnect, dropAction, linkPlace, step, steps } from "../registry/plans"
import { byDirection, panelTexts, tagHostRow, treeRead, unlinkByKind, untagFromHost } from "../registry/rows"

const INTO_PROJECT = ["contact", "event", "note", "mail", "file", "folder", "chat"]

export const projectType = defineItemType({
  code: "project",
  Icon: AccountTreeOutlined,
  nav: { route: "/projects", labelKey: "sections.project", Icon: ArchitectureOutlined },
  section: {
    folderType: null,
    shape: "forest",
    controls: "full",
    sorts: ["name", "created", "completed", "updated"],
    defaultDir: "asc",
    emptyKey: "sec.common.empty",
    newFolderKey: null,
    createKey: "sec.projects.createTitle",
    read: treeRead("list_my_projects", { pattern: "all", own: "projectsForest", host: "projectsHost" }),
  },
  page: { crumb: true, ownCard: true },
  Editor: lazy(() => import("./ProjectEditor")),
  CreateDialog: lazy(() => import("./ProjectCreateDialog")),
  links: {
    attach: [
      { hosts: ["project", "space"], plan: (c) => steps(belongsTo(c.item.id, c.host.id)) },
      { hosts: ["task"], plan: (c) => steps(step("propose_task_anchor", { p_task: c.host.id, p_anchor: c.item.id })) },
      { hosts: INTO_PROJECT, plan: (c) => steps(belongsTo(c.host.id, c.item.id)) },
      { hosts: ["place"], plan: (c) => steps(linkPlace(c.item.id, c.host.id)) },
      tagHostRow(),
      { hosts: "any", plan: (c) => steps(connect(c.host.id, c.item.id)) },
    ],
    unlink: (c, rel) => {
      const H = c.host.id
      const P = c.item.id
      const K = rel.kind
      if (K === "connected_to") return steps(disconnect(H, P))
      if (c.host.type === "task" && K === "belongs_to") {
        const anchor = { p_task: H, p_anchor: P }
        return steps(step("request_task_detach", anchor), step("finalize_task_detach", anchor))
      }
      if (c.host.type === "tag") return untagFromHost(c)
      if (K === "belongs_to" || K === "located_at") return byDirection(P, H, rel)
      return unlinkByKind(P, H, K)
    },
    texts: panelTexts("projects", "addTitle", "thisProject"),
  },
  drops: [
    // Containers take what is dropped onto them.
    {
      rank: 11,
      sources: "any",
      targets: ["project", "space", "task"],
      plan: (s, g) => dropAction("misc.dnd.nest", { src: s.title, tgt: g.title }, belongsTo(s.id, g.id)),
    },
  ],
})
