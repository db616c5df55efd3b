// Mail: arrives by forwarding, so the section only makes folders.
import MailOutline from "@mui/icons-material/MailOutline"
import MailOutlined from "@mui/icons-material/MailOutlined"
import { lazy } from "react"
import { defineItemType } from "../../items/registry/itemType"
import { folderPanelAttach, folderPanelUnlink, panelTexts, treeRead } from "../../items/registry/rows"
import { lazyPart } from "../../components/lazyPart"

export const mailType = defineItemType({
  code: "mail",
  Icon: MailOutlined,
  nav: { route: "/mail", labelKey: "sections.mail", Icon: MailOutline },
  section: {
    folderType: "mail_folder",
    shape: "folders",
    controls: "full",
    sorts: ["created", "updated", "subject"],
    defaultDir: "desc",
    emptyKey: "sec.mail.empty",
    newFolderKey: "sec.mail.newFolder",
    createKey: null,
    read: treeRead("list_my_mail_tree", { pattern: "flag", own: "mailTree", host: "mailTreeForHost" }),
  },
  page: { crumb: true, ownCard: true },
  Editor: lazy(() => import("./MailEditor")),
  Panel: lazyPart(() => import("./MailPanel")),
  links: {
    attach: folderPanelAttach("mail"),
    unlink: folderPanelUnlink("mail"),
    texts: panelTexts("mail", "addTitle", "thisMail"),
  },
})
