// Chats: kept in chat folders; the item page reads the chat and marks it read.
import ChatOutlined from "@mui/icons-material/ChatOutlined"
import ForumOutlined from "@mui/icons-material/ForumOutlined"
import { lazy } from "react"
import { defineItemType } from "../../items/registry/itemType"
import { belongsTo, connect, disconnect, steps } from "../../items/registry/plans"
import { byDirection, NameCreateDialog, panelTexts, treeRead } from "../../items/registry/rows"
import { lazyPart } from "../../components/lazyPart"

export const chatType = defineItemType({
  code: "chat",
  Icon: ChatOutlined,
  nav: { route: "/chats", labelKey: "sections.chat", Icon: ForumOutlined },
  section: {
    folderType: "chat_folder",
    shape: "folders",
    controls: "chats",
    sorts: [],
    defaultDir: "asc",
    emptyKey: "sec.common.empty",
    newFolderKey: "sec.chats.newFolder",
    createKey: "sec.chats.createTitle",
    foldersInsideHost: true,
    read: treeRead("list_my_chats_tree", { pattern: "flag", own: "chatTree", host: "chatTreeForHost" }, [["chats"]]),
  },
  page: { crumb: true, ownCard: true, reads: ["get_chat", "mark_chat_read"] },
  Editor: lazy(() => import("./ChatEditor")),
  Panel: lazyPart(() => import("./ChatsPanel")),
  CreateDialog: NameCreateDialog,
  links: {
    attach: [
      { hosts: ["chat"], plan: () => null },
      { hosts: ["chat_folder", "project", "space"], plan: (c) => steps(belongsTo(c.item.id, c.host.id)) },
      { hosts: "any", plan: (c) => steps(connect(c.host.id, c.item.id)) },
    ],
    unlink: (c, rel) => {
      if (c.host.type === "chat") return null
      if (rel.kind === "belongs_to") return byDirection(c.item.id, c.host.id, rel)
      return steps(disconnect(c.host.id, c.item.id))
    },
    texts: panelTexts("chats", "attachTitle", "thisChat"),
  },
})
