// Files: kept in the files section's plain folders, attached to mail,
// connected to anything else.
import InsertDriveFileOutlined from "@mui/icons-material/InsertDriveFileOutlined"
import SaveOutlined from "@mui/icons-material/SaveOutlined"
import { lazy } from "react"
import { defineItemType } from "../../items/registry/itemType"
import { belongsTo, connect, disconnect, dropAction, step, steps } from "../../items/registry/plans"
import { BY_NAME, panelTexts, treeRead, unlinkByKind } from "../../items/registry/rows"
import { lazyPart } from "../../components/lazyPart"

export const fileType = defineItemType({
  code: "file",
  Icon: InsertDriveFileOutlined,
  nav: { route: "/files", labelKey: "sections.file", Icon: SaveOutlined },
  section: {
    folderType: "folder",
    shape: "folders",
    controls: "full",
    sorts: BY_NAME,
    defaultDir: "asc",
    emptyKey: "sec.common.empty",
    // The files section makes plain folders, at the top level only.
    newFolderKey: "ui.file.newFolder",
    topLevelFolders: true,
    createKey: "ui.file.newFile",
    read: treeRead("list_my_files", { pattern: "flag", own: "fileTree", host: "fileTreeForHost" }),
  },
  page: { crumb: true, ownCard: true },
  Editor: lazy(() => import("./FileEditor")),
  CreateDialog: lazy(() => import("./FileCreateDialog")),
  Panel: lazyPart(() => import("./FilesPanel")),
  links: {
    attach: [
      { hosts: ["folder", "project", "space"], plan: (c) => steps(belongsTo(c.item.id, c.host.id)) },
      {
        hosts: ["mail"],
        plan: (c) =>
          c.item.type === "file"
            ? steps(step("attach_file", { p_file: c.item.id, p_item: c.host.id }))
            : steps(connect(c.item.id, c.host.id)),
      },
      { hosts: ["file"], plan: () => null },
      { hosts: "any", plan: (c) => steps(connect(c.item.id, c.host.id)) },
    ],
    unlink: (c, rel) => {
      const H = c.host.id
      const P = c.item.id
      if (rel.kind === "connected_to") return steps(disconnect(P, H))
      // The folder that holds the host: only taking the host out of it undoes that.
      if (rel.kind === "belongs_to" && rel.dir === "in") return unlinkByKind(H, P, rel.kind)
      return {
        mode: "together",
        steps: [
          step("remove_belongs_to", { p_item: P, p_container: H }),
          step("detach_file", { p_file: P, p_item: H }),
        ],
      }
    },
    texts: panelTexts("files", "addTitle", "thisItem"),
  },
  drops: [
    // A file onto anything but files: attached to a mail, linked otherwise.
    {
      rank: 3,
      sources: ["file"],
      targets: "any",
      plan: (s, g) => {
        if (g.type === "file" || g.type === "folder") return null
        const names = { src: s.title, tgt: g.title }
        if (g.type === "mail")
          return dropAction("misc.dnd.attachFile", names, step("attach_file", { p_file: s.id, p_item: g.id }))
        return dropAction("misc.dnd.link", names, connect(s.id, g.id))
      },
    },
  ],
  hideGroups: ["folder", "file"],
})
