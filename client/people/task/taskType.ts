// Tasks: a forest of their own; into a project or space only by proposal.
import TaskAltOutlined from "@mui/icons-material/TaskAltOutlined"
import { lazy } from "react"
import type { LinkContext } from "../../items/registry/itemType"
import { defineItemType } from "../../items/registry/itemType"
import { belongsTo, connect, disconnect, dropAction, linkPlace, step, steps } from "../../items/registry/plans"
import { NameCreateDialog, panelTexts, tagHostRow, treeRead, untagFromHost } from "../../items/registry/rows"
import type { RowRelation } from "../../items/links/relationList"
import { lazyPart } from "../../components/lazyPart"

const removeBelongs = (item: string, container: string) =>
  step("remove_belongs_to", { p_item: item, p_container: container })

function unlinkTask(c: LinkContext, rel: RowRelation) {
  const H = c.host.id
  const T = c.item.id
  if (c.host.type === "tag") return untagFromHost(c)
  // A reference in a note's text is the note editor's to remove.
  if (rel.kind === "embedded_in") return null
  if (rel.kind === "connected_to") return steps(disconnect(H, T))
  switch (c.host.type) {
    case "project":
    case "space":
      // The backend finalises only a detach that was requested first.
      return steps(
        step("request_task_detach", { p_task: T, p_anchor: H }),
        step("finalize_task_detach", { p_task: T, p_anchor: H }),
      )
    case "task":
      // A row above the host holds it; a row below belongs to it.
      return steps(rel.dir === "in" ? removeBelongs(H, T) : removeBelongs(T, H))
    case "contact":
      // The card may be in the task, or stand for an assignee: undo whichever applies.
      return {
        mode: "together" as const,
        steps: [removeBelongs(H, T), step("unassign_task", { p_task: T, p_user: H })],
      }
    case "place":
      return steps(step("unlink_place", { p_item: T, p_place: H }))
    case "note":
      return steps(removeBelongs(H, T))
    case "event":
      return steps(disconnect(T, H))
    default:
      return steps(disconnect(H, T))
  }
}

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
    read: treeRead("list_my_tasks", { pattern: "all", own: "tasksFor", host: "tasksHost" }, [["pendingTasks"]]),
  },
  page: { crumb: true, ownCard: true },
  Editor: lazy(() => import("./TaskEditor")),
  CreateDialog: NameCreateDialog,
  Panel: lazyPart(() => import("./TasksPanel")),
  links: {
    attach: [
      {
        hosts: ["project", "space"],
        plan: (c) => steps(step("propose_task_anchor", { p_task: c.item.id, p_anchor: c.host.id })),
      },
      { hosts: ["task"], plan: (c) => steps(belongsTo(c.item.id, c.host.id)) },
      { hosts: ["contact", "note"], plan: (c) => steps(belongsTo(c.host.id, c.item.id)) },
      { hosts: ["place"], plan: (c) => steps(linkPlace(c.item.id, c.host.id)) },
      { hosts: ["event"], plan: (c) => steps(connect(c.item.id, c.host.id)) },
      tagHostRow(),
      { hosts: "any", plan: (c) => steps(connect(c.host.id, c.item.id)) },
    ],
    unlink: unlinkTask,
    texts: panelTexts("tasks", "addTitle", "thisTask"),
  },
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
