// Notes: kept in note folders, held by projects, spaces and tasks.
import DescriptionOutlined from "@mui/icons-material/DescriptionOutlined"
import { lazy } from "react"
import { defineItemType } from "../../items/registry/itemType"
import { BY_DATE, folderPanelAttach, folderPanelUnlink, panelTexts, treeRead } from "../../items/registry/rows"

export const noteType = defineItemType({
  code: "note",
  Icon: DescriptionOutlined,
  nav: { route: "/notes", labelKey: "sections.note", Icon: DescriptionOutlined },
  section: {
    folderType: "note_folder",
    shape: "folders",
    controls: "full",
    sorts: BY_DATE,
    defaultDir: "desc",
    emptyKey: "sec.common.empty",
    newFolderKey: "sec.notes.newFolder",
    createKey: "sec.notes.createTitle",
    read: treeRead("list_my_notes", { pattern: "flag", own: "noteTree", host: "noteTreeForHost" }),
  },
  page: { crumb: true, ownCard: true },
  Editor: lazy(() => import("./NoteEditor")),
  CreateDialog: lazy(() => import("./NoteCreateDialog")),
  links: {
    attach: folderPanelAttach("note"),
    unlink: folderPanelUnlink("note"),
    texts: panelTexts("notes", "addTitle", "thisNote"),
  },
})
