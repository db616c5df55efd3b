// Lists: kept in list folders, held by projects, spaces and tasks.
import ChecklistOutlined from "@mui/icons-material/ChecklistOutlined"
import ListAltOutlined from "@mui/icons-material/ListAltOutlined"
import { lazy } from "react"
import { defineItemType } from "../registry/itemType"
import { BY_DATE, folderPanelAttach, folderPanelUnlink, panelTexts, treeRead } from "../registry/rows"

export const listType = defineItemType({
  code: "list",
  Icon: ListAltOutlined,
  nav: { route: "/lists", labelKey: "sections.list", Icon: ChecklistOutlined },
  section: {
    folderType: "list_folder",
    shape: "folders",
    controls: "full",
    sorts: BY_DATE,
    defaultDir: "desc",
    emptyKey: "sec.common.empty",
    newFolderKey: "sec.lists.newFolder",
    createKey: "sec.lists.createTitle",
    read: treeRead("list_my_lists", { pattern: "flag", own: "listTree", host: "listTreeForHost" }),
  },
  page: { crumb: true, ownCard: true },
  Editor: lazy(() => import("./ListEditor")),
  CreateDialog: lazy(() => import("./ListCreateDialog")),
  links: {
    attach: folderPanelAttach("list"),
    unlink: folderPanelUnlink("list"),
    texts: panelTexts("lists", "addTitle", "thisList"),
  },
})
