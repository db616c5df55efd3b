// Folders: the files section's plain folders, and one folder type for each
// section that keeps its items in folders of their own kind.
import FolderOutlined from "@mui/icons-material/FolderOutlined"
import { lazy } from "react"
import type { SectionType } from "../../data/itemTypes"
import { defineItemType } from "../registry/itemType"
import { belongsTo, dropAction } from "../registry/plans"

const FolderEditor = lazy(() => import("./FolderEditor"))

export const folderType = defineItemType({
  code: "folder",
  Icon: FolderOutlined,
  sectionOf: () => "file",
  page: { crumb: true, ownCard: true },
  Editor: FolderEditor,
  drops: [
    // The files section's folder holds files and folders only.
    {
      rank: 10,
      sources: "any",
      targets: ["folder"],
      plan: (s, g) =>
        s.type === "file" || s.type === "folder"
          ? dropAction("misc.dnd.nestInFolder", { src: s.title, tgt: g.title }, belongsTo(s.id, g.id))
          : [],
    },
  ],
})

function typedFolder(section: SectionType) {
  const code = `${section}_folder`
  return defineItemType({
    code,
    Icon: FolderOutlined,
    sectionOf: () => section,
    // No crumb of their own; the title card renames them, the header does not hide them.
    page: { crumb: false, ownCard: false },
    Editor: FolderEditor,
    drops: [
      // Into a typed folder: only its own kind of item, or a folder of the same kind.
      {
        rank: 2,
        sources: "any",
        targets: [code],
        plan: (s, g) =>
          s.type === section || s.type === code
            ? dropAction("misc.dnd.nestInFolder", { src: s.title, tgt: g.title }, belongsTo(s.id, g.id))
            : [],
      },
    ],
  })
}

export const typedFolderTypes = (["note", "list", "mail", "contact", "chat", "place"] as const).map(typedFolder)
