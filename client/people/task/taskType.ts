// Tasks: a forest of their own; into a project or space only by proposal.
import TaskAltOutlined from "@mui/icons-material/TaskAltOutlined"
import { lazy } from "react"
import { defineItemType } from "../../items/registry/itemType"
import { dropAction, step } from "../../items/registry/plans"
import { NameCreateDialog, treeRead } from "../../items/registry/rows"

export const taskType = defineItemType({
  code: "task",
  Icon: TaskAltOutlined,
  nav: { route: "/tasks", labelKey: "sections.task", Icon: TaskAltOutlined },
  section: {
    folderType: null,
    shape: "forest",
    controls: "full",
    sorts: ["urgency", "name", "created", "updated"],
    defaultDir: "asc",
    emptyKey: "sec.common.empty",
    newFolderKey: null,
    createKey: "sec.tasks.createTitle",
    read: treeRead("list_my_tasks", { pattern: "all", own: "tasksFor", host: "tasksHost" }),
  },
  page: { crumb: true, ownCard: true },
  Editor: lazy(() => import("./TaskEditor")),
  CreateDialog: NameCreateDialog,
  drops: [
    // A task into a project or space is a proposal the owners answer.
    {
      rank: 6,
      sources: ["task"],
      targets: ["project", "space"],
      plan: (s, g) =>
        dropAction(
          g.type === "project" ? "misc.dnd.taskToProject" : "misc.dnd.taskToSpace",
          { src: s.title, tgt: g.title },
          step("propose_task_anchor", { p_task: s.id, p_anchor: g.id }),
        ),
    },
  ],
})
